// Native upper-casing: the Windows-1252 table, byte by byte.
#include <array>

#include "base/cp1252.h"
#include "base/text.h"

namespace {

// Built once: the loader upper-cases every item path of a large database and
// the lookups every candidate, so a table lookup beats a call per byte.
const std::array<unsigned char, 256>& UpperTable() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = Cp1252Upper(static_cast<unsigned char>(c));
    return t;
  }();
  return table;
}

}  // namespace

const unsigned char* SingleByteUpperTable() { return UpperTable().data(); }

void UpperCaseBuffer(char* text, size_t size) {
  const unsigned char* table = UpperTable().data();
  for (size_t i = 0; i < size; ++i)
    text[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
}

void UpperCaseInPlace(std::string* text) {
  if (!text->empty()) UpperCaseBuffer(&(*text)[0], text->size());
}

std::string AnsiToUtf8(std::string_view text) { return Cp1252ToUtf8(text); }
