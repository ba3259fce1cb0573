// The markup label's engine: entities, colour values, the tag scanner and
// the layout, drawn on a recording canvas with a fixed-pitch font so that
// every line's position, text, font and colours can be checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ui/markup_color.h"
#include "ui/link_target.h"
#include "ui/markup_canvas.h"
#include "ui/markup_entities.h"
#include "ui/markup_layout.h"
#include "ui/markup_scanner.h"

namespace {

// The control's default text and background colours; RecordingCanvas::Describe names a colour only
// when a run's colour differs from these, so plain runs record nothing after the "|".
constexpr ColorRef kText = MakeColorRef(0, 0, 0);
constexpr ColorRef kBack = MakeColorRef(255, 255, 255);

// The base font for every drawing. The canvas turns height -12 into 12-pixel lines, which is why
// wrapped lines land at y 0, 12, 24. Describe reports face and height only where a run differs
// from this font.
MarkupFont ControlFont() {
  MarkupFont font;
  font.height = -12;
  font.face = "MS Shell Dlg";
  return font;
}

// Every character is 6 pixels wide, 7 in bold; a line is as high as the
// font's height, with an ascent 3 pixels less.
class RecordingCanvas : public MarkupCanvas {
 public:
  // One entry per draw, in call order: "x,y:text|style" for text and "rule left-right,y wN RRGGBB"
  // for rules.
  std::vector<std::string> calls;

  // Keeps the font and colours for the DrawText calls that follow. Line height is the font
  // height's magnitude, with 16 for zero: -12 gives height 12 and ascent 9, and -14 gives 14 and
  // 11.
  MarkupFontMetrics SelectRunFont(const MarkupFont& font, ColorRef text, ColorRef background) override {
    font_ = font;
    text_ = text;
    background_ = background;
    MarkupFontMetrics metrics;
    metrics.height = font.height < 0 ? -font.height : font.height == 0 ? 16 : font.height;
    metrics.ascent = metrics.height - 3;
    return metrics;
  }
  // Width depends only on the character count and boldness of the last selected font: "Bold" in
  // bold is 4 * 7 = 28, so the following " text" starts at x 28.
  int TextWidth(std::string_view text) override {
    return static_cast<int>(text.size()) * (font_.weight >= 700 ? 7 : 6);
  }
  void DrawText(int x, int y, std::string_view text) override {
    // Describe reads the font and colours from the latest SelectRunFont, so each recorded run
    // carries the style it was drawn with.
    calls.push_back(std::to_string(x) + "," + std::to_string(y) + ":" + std::string(text) + "|" + Describe());
  }
  // Records the rule's span, its y, its thickness and its colour in RRGGBB form.
  void DrawRule(int left, int right, int y, int width, ColorRef colour) override {
    char line[80];
    std::snprintf(line, sizeof line, "rule %d-%d,%d w%d ", left, right, y, width);
    calls.push_back(line + Hex(colour));
  }

 private:
  // The font and colours where they differ from the control's.
  std::string Describe() const {
    // Parts are always added in the same order (weight, italic, underline, strike, face, height,
    // colour, background) and joined by single blanks, so expected strings must follow that order.
    std::string out;
    auto add = [&out](const std::string& part) { out += (out.empty() ? "" : " ") + part; };
    MarkupFont base = ControlFont();
    if (font_.weight != 400) add("bold");
    if (font_.italic) add("italic");
    if (font_.underline) add("underline");
    if (font_.strikeOut) add("strike");
    if (font_.face != base.face) add("face=" + font_.face);
    if (font_.height != base.height) add("height=" + std::to_string(font_.height));
    if (text_ != kText) add("color=" + Hex(text_));
    if (background_ != kBack) add("bg=" + Hex(background_));
    return out;
  }

  // As web pages write it: RRGGBB.
  static std::string Hex(ColorRef colour) {
    char text[8];
    // The shifts take red from the low byte, green from the next and blue from the third, then
    // print red first: MakeColorRef(0, 128, 255) becomes "0080FF".
    std::snprintf(text, sizeof text, "%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    return text;
  }

  MarkupFont font_;
  // Zero until the first SelectRunFont sets them.
  ColorRef text_ = 0;
  ColorRef background_ = 0;
};

// Writes a hot spot as "left,top-right,bottom target"; the target is appended as given, quotes
// included.
std::string Describe(const MarkupHotSpot& spot) {
  return std::to_string(spot.rect.left) + "," + std::to_string(spot.rect.top) + "-" +
         std::to_string(spot.rect.right) + "," + std::to_string(spot.rect.bottom) + " " + spot.target;
}

struct Drawn {
  std::vector<std::string> calls;
  std::vector<std::string> hot_spots;
};

// The state is passed straight through to DrawMarkup, so tests that reuse one MarkupState across
// calls see tag depths carried from one paint to the next.
Drawn Draw(const std::string& text, int width, int height, MarkupState* state) {
  RecordingCanvas canvas;
  Drawn drawn;
  for (const MarkupHotSpot& spot : DrawMarkup(text, width, height, kText, kBack, ControlFont(), state, &canvas))
    drawn.hot_spots.push_back(Describe(spot));
  drawn.calls = canvas.calls;
  return drawn;
}

// Positions follow from 6-pixel characters and 12-pixel lines. For "one<BR>two", "one" ends at 18,
// a one-blank run is drawn there, and "two" starts the next line at y 12. With "<HR SIZE=4>", the
// rule sits at y 12 and the next text at 12 + 4 = 16.
TEST(MarkupLayout, DrawsEachRunWhereAndHowItsTagsSay) {
  struct Case {
    const char* name;
    const char* text;
    int width;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"entity between letters", "A&amp;B", 200, {"0,0:A&B|"}},
      {"entity in capitals is text", "A&AMP;B", 200, {"0,0:A&AMP;B|"}},
      {"ampersand entity before lt; shows the entity's spelling", "&amp;lt;", 200, {"0,0:&lt;|"}},
      {"every entity", "&bull;&copy;&euro;&gt;&iquest;&lt;&para;&pound;&quot;&reg;&trade;", 200,
       {"0,0:\x95\xA9\x80>\xBF<\xB6\xA3\"\xAE\x99|"}},
      {"lower-case bold keeps the blank after it", "<b>Bold</b> text", 200, {"0,0:Bold|bold", "28,0: text|"}},
      {"italic, underline and strike-out", "<I>a</I><U>b</U><STRIKE>c</STRIKE>", 200,
       {"0,0:a|italic", "6,0:b|underline", "12,0:c|strike"}},
      {"a line break", "one<BR>two", 200, {"0,0:one|", "18,0: |", "0,12:two|"}},
      {"rules keep their size",
       "one<HR SIZE=4>two<HR>three",
       200,
       {"0,0:one|", "18,0: |", "rule 0-200,12 w4 000000", "0,16:two|", "18,16: |", "rule 0-200,28 w4 000000",
        "0,32:three|"}},
      {"a rule of the default width", "<HR>x", 100, {"0,0: |", "rule 0-100,12 w2 000000", "0,14:x|"}},
      {"font colour and face, then the colours before",
       "a <FONT COLOR=\"Red\" FACE=\"Arial\">red</FONT> b",
       200,
       {"0,0:a |", "12,0:red|face=Arial color=FF0000", "30,0: b|"}},
      {"font size and background", "<FONT SIZE=\"2\" BGCOLOR=\"0,128,255\">x</FONT>y", 200,
       {"0,0:x|height=-14 bg=0080FF", "6,0:y|"}},
      {"a font attribute without its closing quote does nothing", "<FONT COLOR=\"Red>x", 200, {"0,0:x|"}},
      {"a font attribute without quotes does nothing", "<FONT COLOR=Red>x", 200, {"0,0:x|"}},
      {"a long face name is cut", "<FONT FACE=\"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\">x", 200,
       {"0,0:x|face=ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"}},
      {"an unknown tag is shown", "1<x>2", 200, {"0,0:1|", "6,0:<|", "12,0:x>2|"}},
      {"bigger, smaller and code", "<BIG>a</BIG><SMALL>b</SMALL><CODE>c</CODE>d", 200,
       {"0,0:a|height=-13", "6,0:b|height=-11", "12,0:c|face=Courier New", "18,0:d|"}},
      {"subscript and superscript", "H<SUB>2</SUB>O<SUP>3</SUP>", 200, {"0,0:H|", "6,4:2|", "12,0:O|", "18,-4:3|"}},
      {"a closing tag without an opening one is ignored", "</B></I>x<B>y</B>", 200, {"0,0:x|", "6,0:y|bold"}},
      {"words wrap", "aa bb cc", 40, {"0,0:aa bb |", "0,12:cc|"}},
      {"a word wider than the line stands alone", "a verylongwordhere b", 60,
       {"0,0:a |", "0,12:verylongwordhere |", "0,24:b|"}},
      {"a run that does not fit the rest of a line starts the next one", "aaaa<B>bbbb</B>", 50,
       {"0,0:aaaa|", "0,12:bbbb|bold"}},
      {"a no-break space joins words", "aa&nbsp;bb cc", 40, {"0,0:aa bb |", "0,12:cc|"}},
      {"leading blanks go at the start of a line", "  a", 200, {"0,0:a|"}},
      {"line feeds in the text break lines", "a\r\nb", 200, {"0,0:a |", "0,12:b|"}},
      {"link text with a tag inside", "<A HREF=x>a<B>b</B></A>", 200, {"0,0:a|", "6,0:b|bold"}},
  };
  // A fresh state per case keeps one case's open tags from styling the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MarkupState state;
    EXPECT_EQ(Draw(c.text, c.width, 100, &state).calls, c.calls);
  }
}

// Each area spans the link text's drawn width and one line's height: in "Go here now", "Go " is 18
// wide and "here" adds 24, giving 18,0 to 42,12.
TEST(MarkupLayout, LinksGetOneAreaPerLineDrawn) {
  struct Case {
    const char* text;
    int width;
    std::vector<std::string> hot_spots;
  };
  const Case cases[] = {
      {"Go <A HREF=\"http://x.example/\">here</A> now", 200, {"18,0-42,12 \"http://x.example/\""}},
      {"<A HREF=a>one</A> <A HREF=b>two</A>", 200, {"0,0-18,12 a", "24,0-42,12 b"}},
      // A link that wraps can be clicked on both of its lines.
      {"see <A HREF=t>two words</A>", 60, {"24,0-48,12 t", "0,12-30,24 t"}},
      {"<A HREF=>empty target</A>", 200, {"0,0-72,12 "}},
      // Entities in a target are the characters they stand for.
      {"<A HREF=\"http://x.example/?a=1&amp;b=2&c\">x</A>", 200, {"0,0-6,12 \"http://x.example/?a=1&b=2&c\""}},
      {"no link here", 200, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MarkupState state;
    Drawn drawn = Draw(c.text, c.width, 100, &state);
    EXPECT_EQ(drawn.hot_spots, c.hot_spots);
    // Every case closes its links, so after drawing the state must be outside a link.
    EXPECT_FALSE(state.insideLink);
  }
}

// Lines are 12 pixels high, so in 30 pixels only y 0 and 12 fit; the line at 24 would end at 36
// and is skipped.
TEST(MarkupLayout, TextBelowTheBottomIsParsedButNotDrawn) {
  MarkupState state;
  // Two lines fit in 30 pixels; the tags after them still count.
  Drawn drawn = Draw("aa bb <A HREF=x>cc</A> dd<B><I>", 20, 30, &state);
  EXPECT_EQ(drawn.calls, (std::vector<std::string>{"0,0:aa |", "0,12:bb |"}));
  EXPECT_TRUE(drawn.hot_spots.empty());
  // The unclosed <B> and <I> at the very end still raise the depths, although nothing after them
  // is drawn.
  EXPECT_EQ(state.boldDepth, 1);
  EXPECT_EQ(state.italicDepth, 1);
}

// One extra closing tag leaves italic depth at zero, not below it, and the second paint draws
// plain text.
TEST(MarkupLayout, DepthsLastFromPaintToPaintAndNeverGoBelowZero) {
  MarkupState state;
  Draw("<I>x", 200, 100, &state);
  EXPECT_EQ(state.italicDepth, 1);
  EXPECT_EQ(Draw("</I></I>y", 200, 100, &state).calls, (std::vector<std::string>{"0,0:y|"}));
  EXPECT_EQ(state.italicDepth, 0);

  // An unclosed tag stays in force however often the control is painted.
  MarkupState open;
  // Three hundred paints of an unclosed <I> must still leave the next text in italics.
  for (int paint = 0; paint < 300; ++paint) Draw("<I>x", 200, 100, &open);
  EXPECT_EQ(Draw("z", 200, 100, &open).calls, (std::vector<std::string>{"0,0:z|italic"}));
}

// A tag cut off before its ">" ends the text when it carries attributes; a bare tag name without
// ">" is instead shown as text, as the commented cases show.
TEST(MarkupLayout, UnclosedTagsEndTheText) {
  struct Case {
    const char* text;
    std::vector<std::string> calls;
    bool inside_link;
    int pending_rules;
  };
  const Case cases[] = {
      {"a<A HREF=\"http://x.example/\" b", {"0,0:a|"}, false, 0},
      {"a<FONT COLOR=\"Red\" b", {"0,0:a|"}, false, 0},
      {"a<HR SIZE=3 b", {"0,0:a|"}, false, 0},
      {"a<FONT", {"0,0:a|"}, false, 0},
      // A tag of its spelling alone is shown when its ">" is missing.
      {"a<B b", {"0,0:a|", "6,0:<|", "12,0:B b|"}, false, 0},
      {"a</A", {"0,0:a|", "6,0:<|", "12,0:/A|"}, false, 0},
      {"a<", {"0,0:a|", "6,0:<|"}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MarkupState state;
    EXPECT_EQ(Draw(c.text, 200, 100, &state).calls, c.calls);
    EXPECT_EQ(state.insideLink, c.inside_link);
    EXPECT_EQ(state.pendingRules, c.pending_rules);
    // No cut-off <HR> may change the rule width from its default of 2.
    EXPECT_EQ(state.ruleWidth, 2);
  }
}

// Runs the scanner alone, without layout, until kEnd. Rule sizes are clamped: -3 becomes 0 and a
// twenty-digit value becomes 1000, while SIZE without a value keeps 2. A FONT SIZE of n makes the
// height -(12 + n): "-3" gives -9, "1" gives -13, and the huge value stops at -1000.
TEST(MarkupScanner, RuleAndFontAttributes) {
  struct Case {
    const char* tag;
    int rule_width;
    int height;
  };
  const Case cases[] = {
      {"<HR SIZE=4>", 4, -12},
      {"<hr size=\"7\">", 7, -12},
      {"<HR NOSHADE SIZE = 5>", 5, -12},
      {"<HR SIZE=-3>", 0, -12},
      {"<HR SIZE=99999999999999999999>", 1000, -12},
      {"<HR SIZE>", 2, -12},
      {"<FONT SIZE=\"-3\">", 2, -9},
      {"<FONT SIZE=\"99999999999999999999\">", 2, -1000},
      {"<FONT NAME=x SIZE=\"1\">", 2, -13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    MarkupState state;
    MarkupStyle style(kText, kBack, ControlFont());
    MarkupScanner scanner(c.tag, &state, &style);
    std::string_view run;
    while (scanner.Next(&run) != MarkupScanner::kEnd) {
    }
    EXPECT_EQ(state.ruleWidth, c.rule_width);
    EXPECT_EQ(style.font.height, c.height);
  }
}

// The table holds 13 entities. Entity i is encoded as kEntityMark followed by the byte i + 2, and
// decoding maps that byte back to the entity's character.
TEST(MarkupEntities, EachHasItsCodeAndCharacter) {
  size_t count = 0;
  const MarkupEntity* entities = MarkupEntities(&count);
  ASSERT_EQ(count, 13u);
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(entities[i].name);
    std::string encoded = EncodeEntities(std::string("x") + entities[i].name + "y");
    EXPECT_EQ(encoded, std::string("x") + kEntityMark + static_cast<char>(i + 2) + "y");
    EXPECT_EQ(EntityCharacter(static_cast<unsigned char>(i + 2)), entities[i].character);
    EXPECT_EQ(DecodeEntities(encoded), std::string("x") + entities[i].character + "y");
  }
  // A mark at the end with no code byte decodes as a blank, and codes outside the table give a
  // blank too.
  EXPECT_EQ(DecodeEntities("a\x01"), "a ");  // a mark without its code
  EXPECT_EQ(EntityCharacter(0), ' ');
  EXPECT_EQ(EntityCharacter(15), ' ');
  // Only exact lower-case names ending in ";" are encoded: "&Amp;" and "&amp" with no semicolon
  // stay as written.
  EXPECT_EQ(EncodeEntities("&lt;B&gt; &Amp; &amp"), "\x01\x08" "B\x01\x06 &Amp; &amp");
}

// Triplets take each value cut to 8 bits (256 gives 0, 257 gives 1, -1 gives 255), and a missing
// third part leaves blue at 0. A "#" form needs exactly six hex digits in either case, and names
// ignore case but not a trailing blank. Anything else gives 0.
TEST(ColorSpec, TripletsCodesAndNames) {
  struct Case {
    const char* text;
    ColorRef color;
  };
  const Case cases[] = {
      {"0,128,255", MakeColorRef(0, 128, 255)},
      {" 10, 20 ,30", MakeColorRef(10, 20, 30)},
      {"1,2", MakeColorRef(1, 2, 0)},  // no second comma: no blue
      {"256,257,-1", MakeColorRef(0, 1, 255)},  // cut to 8 bits
      {"red,green,blue", 0},
      {"99999999999999999999999,3,4", MakeColorRef(255, 3, 4)},  // 10^23 - 1, cut to 8 bits
      {"#FF8000", MakeColorRef(255, 128, 0)},
      {"#ff8000", MakeColorRef(255, 128, 0)},
      {"#F80", 0},       // three digits
      {"#FF8000 ", 0},   // six digits and a blank
      {"FF#8000", 0},
      {"#GG8000", 0},
      {"Red", MakeColorRef(255, 0, 0)},
      {"rED", MakeColorRef(255, 0, 0)},
      {"AliceBlue", MakeColorRef(0xF0, 0xF8, 0xFF)},
      {"YellowGreen", MakeColorRef(0x8B, 0xCD, 0x32)},
      {"BlanchedAlmond", MakeColorRef(0xFF, 0xFF, 0xCD)},
      {"Gray", MakeColorRef(0x7F, 0x7F, 0x7F)},
      {"Grey", 0},       // only LightGrey is spelt so
      {"LightGrey", MakeColorRef(0xD3, 0xD3, 0xD3)},
      {"LightGray", 0},
      {"Lawngreen", MakeColorRef(0x7C, 0xFC, 0x00)},
      {"Cyan", MakeColorRef(0, 255, 255)},
      {"Red ", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CColorSpec(c.text).GetColor(), c.color);
  }
}

TEST(ColorSpec, NameTableIsAlphabeticalWithThreeOwnValues) {
  size_t count = 0;
  const CColorSpec::NamedColor* names = CColorSpec::Names(&count);
  // The table must hold 140 names in strictly rising order when compared in upper case.
  ASSERT_EQ(count, 140u);
  for (size_t i = 1; i < count; ++i) {
    std::string a = names[i - 1].name, b = names[i].name;
    for (char& ch : a) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    for (char& ch : b) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    EXPECT_LT(a, b) << "row " << i;
  }
  // Samples of the published values, checked against the table.
  struct Case {
    const char* name;
    ColorRef color;
  };
  const Case cases[] = {
      {"Black", MakeColorRef(0, 0, 0)},           {"White", MakeColorRef(255, 255, 255)},
      {"Navy", MakeColorRef(0, 0, 0x80)},         {"Green", MakeColorRef(0, 0x80, 0)},
      {"Lime", MakeColorRef(0, 0xFF, 0)},         {"Maroon", MakeColorRef(0x80, 0, 0)},
      {"Purple", MakeColorRef(0x80, 0, 0x80)},    {"Silver", MakeColorRef(0xC0, 0xC0, 0xC0)},
      {"Orange", MakeColorRef(0xFF, 0xA5, 0)},    {"MediumPurple", MakeColorRef(0x93, 0x70, 0xDB)},
      {"DarkGray", MakeColorRef(0xA9, 0xA9, 0xA9)}, {"RebeccaPurple", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CColorSpec::ColorOfName(c.name), c.color) << c.name;
}

// The "APP:" prefix is matched in any case, and quotes around the whole target or around the name
// are dropped. Failures must leave the name empty.
TEST(LinkTarget, ApplicationCommands) {
  struct Case {
    const char* target;
    bool is_command;
    const char* name;
  };
  const Case cases[] = {
      {"APP:About", true, "About"},
      {"app:About", true, "About"},
      {"\"APP:About\"", true, "About"},
      {"APP:\"About\"", true, "About"},
      {"APP:", true, ""},
      {"http://www.vandrel.example/", false, ""},
      {"\"http://APP:x\"", false, ""},
      {"AP", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    std::string name;
    EXPECT_EQ(ApplicationCommandName(c.target, &name), c.is_command);
    EXPECT_EQ(name, c.name);
  }
}

// The finished line may hold at most 519 characters: a browser plus a blank plus the target of
// length 519 - browser.size() - 1 fits exactly, and one more character is refused. The placeholder
// and what follows it are replaced by a blank and the target, so "-new" after "%1" is lost. When
// the line is refused, the output string keeps its old contents.
TEST(LinkTarget, BrowserCommandLineFitsItsBufferOrIsRefused) {
  struct Case {
    std::string open_command;
    std::string target;
    bool ok;
    std::string command_line;
  };
  const std::string browser = "\"C:\\Program Files\\Browser\\browser.exe\"";
  const std::string fits(519 - browser.size() - 1, 'x');
  const Case cases[] = {
      {browser + " \"%1\"", "http://a.example/", true, browser + "  http://a.example/"},
      {browser + " %1", "http://a.example/", true, browser + "  http://a.example/"},
      {browser + " -url \"%1\" -new", "t", true, browser + " -url  t"},
      {browser, "t", true, browser + " t"},  // no %1: the whole command
      {browser, fits, true, browser + " " + fits},
      {browser, fits + "y", false, ""},  // one more and the zero has no room
      {browser, std::string(5000, 'x'), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open_command + " / " + c.target.substr(0, 40));
    std::string line = "untouched";
    EXPECT_EQ(BrowserCommandLine(c.open_command, c.target, &line), c.ok);
    EXPECT_EQ(line, c.ok ? c.command_line : "untouched");
  }
}

}  // namespace
