// Upper-casing through the system's ANSI code page (multi-byte aware).
#include <windows.h>

#include "base/text.h"

void UpperCaseInPlace(std::string* text) {
  // CharUpperBuffA takes a DWORD count; a text is never near that long.
  if (!text->empty()) CharUpperBuffA(&(*text)[0], static_cast<DWORD>(text->size()));
}
