// The portable text helpers; UpperCaseInPlace itself is per platform.
#include "base/text.h"

#include "base/cp1252.h"

std::string UpperCase(std::string_view text) {
  std::string s(text);
  UpperCaseInPlace(&s);
  return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return UpperCase(a) == UpperCase(b);
}

void AppendUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

namespace {

// Decodes one UTF-8 sequence at text[*i]; false when it is malformed,
// overlong, a surrogate or beyond U+10FFFF.
bool NextCodePoint(std::string_view text, size_t* i, uint32_t* cp) {
  auto b = static_cast<unsigned char>(text[*i]);
  int extra;
  uint32_t min;
  if (b < 0x80) {
    *cp = b;
    ++*i;
    return true;
  } else if ((b & 0xE0) == 0xC0) {
    extra = 1, min = 0x80, *cp = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2, min = 0x800, *cp = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3, min = 0x10000, *cp = b & 0x07;
  } else {
    return false;
  }
  if (text.size() - *i <= static_cast<size_t>(extra)) return false;
  for (int k = 1; k <= extra; ++k) {
    auto c = static_cast<unsigned char>(text[*i + k]);
    if ((c & 0xC0) != 0x80) return false;
    *cp = (*cp << 6) | (c & 0x3F);
  }
  if (*cp < min || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF)) return false;
  *i += extra + 1;
  return true;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    uint32_t cp = Cp1252ToCodePoint(static_cast<unsigned char>(ch));
    // An undefined byte cannot come from our own conversion; keep it visible
    // as U+FFFD rather than dropping it.
    AppendUtf8(cp == 0 && ch != 0 ? 0xFFFD : cp, &out);
  }
  return out;
}

bool Utf8ToCp1252(std::string_view text, std::string* out) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t cp;
    if (!NextCodePoint(text, &i, &cp)) return false;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      result.push_back(static_cast<char>(cp));
      continue;
    }
    // U+0080..U+009F (C1 controls) are not characters of the code page; the
    // 0x80-0x9F bytes stand for the typographic characters of its table.
    int found = -1;
    for (int b = 0x80; b <= 0x9F; ++b) {
      if (Cp1252ToCodePoint(static_cast<unsigned char>(b)) == cp) {
        found = b;
        break;
      }
    }
    if (found < 0) return false;
    result.push_back(static_cast<char>(found));
  }
  *out = std::move(result);
  return true;
}

std::vector<std::string> SplitAtBackslashes(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('\\', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}
