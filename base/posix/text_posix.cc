// Native upper-casing: the Windows-1252 table, byte by byte.
#include "base/cp1252.h"
#include "base/text.h"

void UpperCaseInPlace(std::string* text) {
  for (char& c : *text) c = static_cast<char>(Cp1252Upper(static_cast<unsigned char>(c)));
}
