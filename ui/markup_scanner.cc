/*
 * Reads an entity-encoded markup text one piece per Next call. Plain text up to the next "<" comes
 * back as a run. A tag is instead applied to the shared MarkupState (depths, link flag, pending
 * rules) and MarkupStyle (colours, font, link target). Tags are matched as case-insensitive
 * prefixes in a fixed order: depth tags, font tags, "</A>", "<BR>", then link, FONT and HR tags,
 * whose text up to ">" goes to the attribute readers. Once such a tag lacks its ">", m_ended keeps
 * every later call at kEnd.
 */
#include "ui/markup_scanner.h"

#include "base/ascii_case.h"
#include "ui/markup_entities.h"

namespace {

// Bounds that keep the counters and sizes meaningful whatever a text does.
constexpr int kMaxDepth = 1000000;
// Font heights are capped at 1000 either way and rule widths at 1000 pixels, so repeated BIG or
// SIZE changes stay bounded.
constexpr int kMaxFontHeight = 1000;
constexpr int kMaxRuleWidth = 1000;

void Open(int* depth) {
  if (*depth < kMaxDepth) ++*depth;
}

void Close(int* depth) {
  if (*depth > 0) --*depth;
}

int ClampHeight(long long height) {
  if (height > kMaxFontHeight) return kMaxFontHeight;
  if (height < -kMaxFontHeight) return -kMaxFontHeight;
  return static_cast<int>(height);
}

// One unit larger in magnitude (a character height is negative), or smaller
// for step -1.
void GrowHeight(MarkupFont* font, int step) {
  // A height below 1 moves away from zero by step, else it grows by step: -12 with step 1 gives
  // -13, and 12 gives 13. A height of 0 counts as negative and becomes -1.
  font->height = ClampHeight(font->height < 1 ? font->height - step : font->height + step);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The number at the start of text after blanks and an optional sign;
// saturates instead of overflowing; 0 without digits.
long long LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  // Digits stop counting once the value reaches 1000000, so "12345678" gives 1234567.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if (value < 1000000) value = value * 10 + (text[i] - '0');
  return negative ? -value : value;
}

size_t SkipWord(std::string_view text, size_t i) {
  while (i < text.size() && !IsBlank(text[i])) ++i;
  return i;
}

// Tags that open or close one of the depth counters.
struct DepthTag {
  const char* spelling;
  int MarkupState::*depth;
  bool opens;
};
const DepthTag kDepthTags[] = {
    {"<B>", &MarkupState::boldDepth, true},          {"</B>", &MarkupState::boldDepth, false},
    {"<I>", &MarkupState::italicDepth, true},        {"</I>", &MarkupState::italicDepth, false},
    {"<U>", &MarkupState::underlineDepth, true},     {"</U>", &MarkupState::underlineDepth, false},
    {"<STRIKE>", &MarkupState::strikeDepth, true},   {"</STRIKE>", &MarkupState::strikeDepth, false},
    {"<SUB>", &MarkupState::subscriptDepth, true},   {"</SUB>", &MarkupState::subscriptDepth, false},
    {"<SUP>", &MarkupState::superscriptDepth, true}, {"</SUP>", &MarkupState::superscriptDepth, false},
};

}  // namespace

MarkupScanner::MarkupScanner(std::string_view text, MarkupState* state, MarkupStyle* style)
    : m_text(text), m_pos(0), m_ended(false), m_state(state), m_style(style) {}

MarkupScanner::Token MarkupScanner::Next(std::string_view* run) {
  if (m_ended || m_pos >= m_text.size()) return kEnd;
  std::string_view rest = m_text.substr(m_pos);
  if (rest[0] != '<') {
    size_t next = rest.find('<');
    *run = rest.substr(0, next);
    m_pos += run->size();
    return kRun;
  }

  // Tags made of their spelling alone end at their own ">".
  for (const DepthTag& tag : kDepthTags) {
    std::string_view spelling = tag.spelling;
    if (!StartsWithAsciiNoCase(rest, spelling)) continue;
    // The member pointer picks which counter of the state this row moves.
    int* depth = &(m_state->*tag.depth);
    if (tag.opens) Open(depth);
    else Close(depth);
    m_pos += spelling.size();
    return kTag;
  }
  struct FontTag {
    const char* spelling;
    void (*apply)(MarkupStyle* style);
  };
  static const FontTag kFontTags[] = {
      {"<BIG>", [](MarkupStyle* s) { GrowHeight(&s->font, 1); }},
      {"</BIG>", [](MarkupStyle* s) { GrowHeight(&s->font, -1); }},
      {"<SMALL>", [](MarkupStyle* s) { GrowHeight(&s->font, -1); }},
      {"</SMALL>", [](MarkupStyle* s) { GrowHeight(&s->font, 1); }},
      {"</FONT>",
       [](MarkupStyle* s) {
         // Closing a FONT returns at once to the control's own colours and savedFont, undoing
         // every earlier FONT, BIG, SMALL or CODE change rather than one level.
         s->textColor = s->controlText;
         s->background = s->controlBackground;
         s->font = s->savedFont;
       }},
      {"<CODE>", [](MarkupStyle* s) { s->font.face = "Courier New"; }},
      {"</CODE>", [](MarkupStyle* s) { s->font = s->savedFont; }},
  };
  for (const FontTag& tag : kFontTags) {
    std::string_view spelling = tag.spelling;
    if (!StartsWithAsciiNoCase(rest, spelling)) continue;
    tag.apply(m_style);
    m_pos += spelling.size();
    return kTag;
  }
  if (StartsWithAsciiNoCase(rest, "</A>")) {
    // The link target stays in the style; only this flag ends the link's hot spots.
    m_state->insideLink = false;
    m_pos += 4;
    return kTag;
  }
  if (StartsWithAsciiNoCase(rest, "<BR>")) {
    *run = kLineBreakRun;
    m_pos += 4;
    return kRun;
  }

  // Tags with a value or attributes run to the next ">"; without one the
  // text ends there.
  static const std::string_view kLink = "<A HREF=", kFont = "<FONT", kRule = "<HR";
  for (std::string_view opening : {kLink, kFont, kRule}) {
    if (!StartsWithAsciiNoCase(rest, opening)) continue;
    // The search starts after the opening, so "<HR>" ends at its own ">". An opening such as
    // "<FONT" also matches any longer word, such as "<FONTX".
    size_t close = rest.find('>', opening.size());
    if (close == std::string_view::npos) {
      m_ended = true;
      return kEnd;
    }
    std::string_view inside = rest.substr(opening.size(), close - opening.size());
    m_pos += close + 1;
    if (opening == kLink) {
      m_style->linkTarget = DecodeEntities(inside);
      m_state->insideLink = true;
      return kTag;
    }
    if (opening == kFont) {
      ReadFontAttributes(inside);
      return kTag;
    }
    ReadRuleAttributes(inside);
    // An HR counts a rule for the layout to draw after this run. It also returns a line-break run,
    // so the rule starts on a new line.
    if (m_state->pendingRules < kMaxDepth) ++m_state->pendingRules;
    *run = kLineBreakRun;
    return kRun;
  }

  // Any other "<" is shown as it stands.
  *run = rest.substr(0, 1);
  m_pos += 1;
  return kRun;
}

void MarkupScanner::ReadFontAttributes(std::string_view attributes) {
  size_t i = 0;
  while (i < attributes.size()) {
    if (IsBlank(attributes[i])) {
      ++i;
      continue;
    }
    std::string_view word = attributes.substr(i);
    enum { kColor, kBackground, kFace, kSize, kOther } kind = kOther;
    // Names match as prefixes, so "COLORS" also counts as COLOR. The value is the next quoted
    // string, with no check for "=".
    if (StartsWithAsciiNoCase(word, "COLOR")) kind = kColor;
    else if (StartsWithAsciiNoCase(word, "BGCOLOR")) kind = kBackground;
    else if (StartsWithAsciiNoCase(word, "FACE")) kind = kFace;
    else if (StartsWithAsciiNoCase(word, "SIZE")) kind = kSize;
    if (kind == kOther) {
      i = SkipWord(attributes, i);
      continue;
    }
    size_t open = attributes.find('"', i);
    // With no opening quote, this attribute and every later one are ignored.
    if (open == std::string_view::npos) return;
    size_t close = attributes.find('"', open + 1);
    if (close == std::string_view::npos) {
      // Without its closing quote the attribute does nothing.
      i = open + 1;
      continue;
    }
    std::string value = DecodeEntities(attributes.substr(open + 1, close - open - 1));
    switch (kind) {
      case kColor:
        m_style->textColor = CColorSpec(value).GetColor();
        break;
      case kBackground:
        m_style->background = CColorSpec(value).GetColor();
        break;
      case kFace:
        m_style->font.face = value.substr(0, kMaxFaceLength);
        break;
      case kSize:
        // SIZE is subtracted, so with a negative character height it makes the text larger: -12
        // with SIZE "2" gives -14, which is then clamped.
        m_style->font.height = ClampHeight(static_cast<long long>(m_style->font.height) - LeadingNumber(value));
        break;
      case kOther:
        break;
    }
    i = close + 1;
  }
}

void MarkupScanner::ReadRuleAttributes(std::string_view attributes) {
  size_t i = 0;
  while (i < attributes.size()) {
    if (IsBlank(attributes[i])) {
      ++i;
      continue;
    }
    if (StartsWithAsciiNoCase(attributes.substr(i), "SIZE")) {
      size_t equals = attributes.find('=', i);
      if (equals == std::string_view::npos) return;
      std::string_view value = attributes.substr(equals + 1);
      size_t quote = value.find_first_not_of(" \t");
      // Blanks after "=" and one opening quote are skipped before the number: SIZE = "5" sets 5,
      // and SIZE="-3" sets 0.
      if (quote != std::string_view::npos && value[quote] == '"') value.remove_prefix(quote + 1);
      long long width = LeadingNumber(value);
      m_state->ruleWidth = static_cast<int>(width < 0 ? 0 : width > kMaxRuleWidth ? kMaxRuleWidth : width);
      // Scanning resumes after the value's first word; a value with blanks inside leaves the rest
      // to be skipped word by word.
      i = SkipWord(attributes, equals + 1);
      continue;
    }
    i = SkipWord(attributes, i);
  }
}
