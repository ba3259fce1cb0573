// Letter case ignored for the ASCII letters only, for words that are plain
// ASCII whatever the code page: markup tags, colour names, URL schemes,
// registry root names, INI section and key names.
#ifndef QX_BASE_ASCII_CASE_H_
#define QX_BASE_ASCII_CASE_H_

#include <string_view>

inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

inline bool StartsWithAsciiNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsAsciiNoCase(text.substr(0, prefix.size()), prefix);
}

#endif  // QX_BASE_ASCII_CASE_H_
