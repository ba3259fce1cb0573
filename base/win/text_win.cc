// Upper-casing and UTF-8 conversion through the system's ANSI code page
// (multi-byte aware).
#include <windows.h>

#include <vector>

#include "base/cp1252.h"
#include "base/text.h"

namespace {

// CharUpperBuffA lives in user32, which takes a Wine process about as long to
// load as the rest of a small scan's start: it is loaded only when the code
// page needs it.
using CharUpperBuffFn = DWORD(WINAPI*)(LPSTR, DWORD);

CharUpperBuffFn SystemCharUpperBuff() {
  static const CharUpperBuffFn upper = [] {
    HMODULE user32 = LoadLibraryA("user32.dll");
    return user32 ? reinterpret_cast<CharUpperBuffFn>(
                        reinterpret_cast<void*>(GetProcAddress(user32, "CharUpperBuffA")))
                  : nullptr;
  }();
  return upper;
}

// On a single-byte code page CharUpperBuffA maps every byte on its own, so
// its answer for each of the 256 bytes, asked once, is a table that gives the
// same result without a call (and its two conversions) per text. On
// Windows-1252 the table is the code page's own, which is what CharUpperBuffA
// answers there. A double-byte code page gets no table: there a byte's case
// depends on its neighbours.
struct UpperTable {
  bool single_byte = false;
  unsigned char map[256];
  UpperTable() {
    if (GetACP() == 1252) {
      for (int c = 0; c < 256; ++c) map[c] = Cp1252Upper(static_cast<unsigned char>(c));
      single_byte = true;
      return;
    }
    CPINFO info;
    CharUpperBuffFn upper = SystemCharUpperBuff();
    if (!GetCPInfo(CP_ACP, &info) || info.MaxCharSize != 1 || upper == nullptr) return;
    for (int c = 0; c < 256; ++c) {
      char ch = static_cast<char>(c);
      if (c != 0) upper(&ch, 1);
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
  if (CharUpperBuffFn upper = SystemCharUpperBuff()) {
    upper(text, static_cast<DWORD>(size));
    return;
  }
  // Without user32 (never on a working system) at least the ASCII letters,
  // leaving the second byte of each double-byte character alone.
  for (size_t i = 0; i < size; ++i) {
    if (IsDBCSLeadByte(static_cast<BYTE>(text[i]))) {
      ++i;
    } else if (text[i] >= 'a' && text[i] <= 'z') {
      text[i] = static_cast<char>(text[i] - 'a' + 'A');
    }
  }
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
