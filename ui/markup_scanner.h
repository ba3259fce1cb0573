// The markup's tag scanner: reads an entity-encoded text tag by tag, changes
// the style and state the tags stand for, and hands out the text runs to
// draw between them.
#ifndef QX_UI_MARKUP_SCANNER_H_
#define QX_UI_MARKUP_SCANNER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "ui/markup_color.h"

// The font of a run as far as the markup changes it; everything else comes
// from the control's own font.
struct MarkupFont {
  int height = 0;  // as LOGFONT: below 1 the character height, above 0 the cell height
  int weight = 400;
  unsigned char italic = 0;
  unsigned char underline = 0;
  unsigned char strikeOut = 0;
  std::string face;  // at most 31 characters

  bool operator==(const MarkupFont& o) const {
    return height == o.height && weight == o.weight && italic == o.italic && underline == o.underline &&
           strikeOut == o.strikeOut && face == o.face;
  }
};

// What the tags change that lasts from paint to paint. The depths count
// open tags and never go below 0; a text is expected to close what it
// opens.
struct MarkupState {
  int underlineDepth = 0;
  int boldDepth = 0;
  int italicDepth = 0;
  int strikeDepth = 0;
  int subscriptDepth = 0;
  int superscriptDepth = 0;
  int pendingRules = 0;
  int ruleWidth = 2;  // pixels; a rule's SIZE keeps it for later rules
  bool insideLink = false;
};

// What the tags change within one paint, starting from the control's own
// colours and font.
struct MarkupStyle {
  MarkupStyle(ColorRef text, ColorRef background, const MarkupFont& font)
      : controlText(text), controlBackground(background), textColor(text), background(background), font(font),
        savedFont(font) {}

  ColorRef controlText;
  ColorRef controlBackground;
  ColorRef textColor;   // of the runs
  ColorRef background;  // behind each run's characters
  MarkupFont font;
  MarkupFont savedFont;    // what "</FONT>" and "</CODE>" go back to
  std::string linkTarget;  // of the latest link tag, as written, entities decoded
};

// The longest face name a font takes.
constexpr size_t kMaxFaceLength = 31;

// The run a line break tag draws.
constexpr std::string_view kLineBreakRun = "\r\n";

class MarkupScanner {
 public:
  enum Token { kRun, kTag, kEnd };

  // `text` has its entities encoded and must outlive the scanner.
  MarkupScanner(std::string_view text, MarkupState* state, MarkupStyle* style);

  // Reads the next tag (its effect is made on the state and style) or run
  // (its text in *run). kEnd at the end of the text, and also at a link,
  // FONT or HR tag that has no closing ">": what follows it is not drawn.
  Token Next(std::string_view* run);

  size_t Position() const { return m_pos; }

 private:
  void ReadFontAttributes(std::string_view attributes);
  void ReadRuleAttributes(std::string_view attributes);

  std::string_view m_text;
  size_t m_pos;
  bool m_ended;
  MarkupState* m_state;
  MarkupStyle* m_style;
};

#endif  // QX_UI_MARKUP_SCANNER_H_
