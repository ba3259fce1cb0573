/*
 * Maps between the thirteen entity names and two-byte codes through one table: EncodeEntities
 * replaces each name with kEntityMark and a code, and EntityCharacter and DecodeEntities turn the
 * code back into that row's character. A row's code is its index plus kFirstCode, so the table's
 * order fixes the codes.
 */
#include "ui/markup_entities.h"

namespace {

const MarkupEntity kEntities[] = {
    {"&amp;", '&'},     {"&bull;", '\x95'}, {"&copy;", '\xA9'},  {"&euro;", '\x80'}, {"&gt;", '>'},
    {"&iquest;", '\xBF'}, {"&lt;", '<'},    {"&nbsp;", ' '},     {"&para;", '\xB6'}, {"&pound;", '\xA3'},
    {"&quot;", '"'},    {"&reg;", '\xAE'},  {"&trade;", '\x99'},
};
constexpr size_t kEntityCount = sizeof kEntities / sizeof kEntities[0];
// Codes run from 2 to 14, above the mark's own value 1.
constexpr unsigned char kFirstCode = 2;

}  // namespace

const MarkupEntity* MarkupEntities(size_t* count) {
  *count = kEntityCount;
  return kEntities;
}

std::string EncodeEntities(std::string_view text) {
  std::string out(text);
  for (size_t row = 0; row < kEntityCount; ++row) {
    std::string_view name = kEntities[row].name;
    const char code[2] = {kEntityMark, static_cast<char>(kFirstCode + row)};
    size_t at = out.find(name);
    if (at == std::string::npos) continue;
    std::string replaced;
    replaced.reserve(out.size());
    size_t from = 0;
    // Each search starts after the previous match, so "&lt;&lt;" becomes two mark-and-code pairs.
    for (; at != std::string::npos; at = out.find(name, from)) {
      replaced.append(out, from, at - from);
      replaced.append(code, 2);
      from = at + name.size();
    }
    replaced.append(out, from, std::string::npos);
    out.swap(replaced);
  }
  return out;
}

char EntityCharacter(unsigned char code) {
  if (code < kFirstCode || code >= kFirstCode + kEntityCount) return ' ';
  return kEntities[code - kFirstCode].character;
}

std::string DecodeEntities(std::string_view encoded) {
  std::string out;
  out.reserve(encoded.size());
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != kEntityMark) {
      out += encoded[i];
      continue;
    }
    // A mark as the last byte, with no code after it, gives a space.
    out += i + 1 < encoded.size() ? EntityCharacter(static_cast<unsigned char>(encoded[++i])) : ' ';
  }
  return out;
}
