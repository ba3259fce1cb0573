// Upper-casing and UTF-8 conversion through the system's ANSI code page
// (multi-byte aware).
#include <windows.h>

#include <vector>

#include "base/text.h"

namespace {

// On a single-byte code page CharUpperBuffA maps every byte on its own, so
// its answer for each of the 256 bytes, asked once, is a table that gives the
// same result without a call (and its two conversions) per text. A double-byte
// code page gets no table: there a byte's case depends on its neighbours.
struct UpperTable {
  bool single_byte = false;
  unsigned char map[256];
  UpperTable() {
    CPINFO info;
    if (!GetCPInfo(CP_ACP, &info) || info.MaxCharSize != 1) return;
    for (int c = 0; c < 256; ++c) {
      char ch = static_cast<char>(c);
      if (c != 0) CharUpperBuffA(&ch, 1);
      map[c] = static_cast<unsigned char>(ch);
    }
    single_byte = true;
  }
};

const UpperTable& Table() {
  static const UpperTable table;
  return table;
}

}  // namespace

const unsigned char* SingleByteUpperTable() {
  const UpperTable& t = Table();
  return t.single_byte ? t.map : nullptr;
}

void UpperCaseBuffer(char* text, size_t size) {
  if (size == 0) return;
  if (const unsigned char* map = SingleByteUpperTable()) {
    for (size_t i = 0; i < size; ++i)
      text[i] = static_cast<char>(map[static_cast<unsigned char>(text[i])]);
    return;
  }
  // CharUpperBuffA takes a DWORD count; a text is never near that long.
  CharUpperBuffA(text, static_cast<DWORD>(size));
}

void UpperCaseInPlace(std::string* text) {
  if (!text->empty()) UpperCaseBuffer(&(*text)[0], text->size());
}

std::string AnsiToUtf8(std::string_view text) {
  if (text.empty()) return std::string();
  int n = static_cast<int>(text.size());
  int wide_len = MultiByteToWideChar(CP_ACP, 0, text.data(), n, nullptr, 0);
  if (wide_len <= 0) return Cp1252ToUtf8(text);
  std::vector<wchar_t> wide(static_cast<size_t>(wide_len));
  MultiByteToWideChar(CP_ACP, 0, text.data(), n, wide.data(), wide_len);
  int utf8_len = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_len, nullptr, 0, nullptr, nullptr);
  if (utf8_len <= 0) return Cp1252ToUtf8(text);
  std::string out(static_cast<size_t>(utf8_len), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_len, &out[0], utf8_len, nullptr, nullptr);
  return out;
}
