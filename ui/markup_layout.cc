#include "ui/markup_layout.h"

#include <algorithm>

#include "ui/markup_entities.h"

namespace {

// The next word of a run from `pos`: up to and including a blank; a CR is
// left out; a LF ends the word with a blank and breaks the line; an
// encoded entity gives its character, which ends no word.
struct Word {
  std::string text;
  size_t end = 0;
  bool breaks_line = false;
};

Word ReadWord(std::string_view run, size_t pos) {
  Word word;
  while (pos < run.size()) {
    char c = run[pos++];
    if (c == '\r') continue;
    if (c == '\n') {
      word.text += ' ';
      word.breaks_line = true;
      break;
    }
    if (c == kEntityMark) {
      word.text += pos < run.size() ? EntityCharacter(static_cast<unsigned char>(run[pos++])) : ' ';
      continue;
    }
    word.text += c;
    if (c == ' ') break;
  }
  word.end = pos;
  return word;
}

unsigned char FontFlag(int depth) { return static_cast<unsigned char>(std::min(depth, 255)); }

}  // namespace

int WrapMarkupRun(MarkupCanvas* canvas, std::string_view run, int pen_x, int width, int bottom, int line_height,
                  int* y, std::vector<MarkupLine>* drawn) {
  if (*y >= bottom - 1) return 0;
  size_t pos = 0;
  while (pos < run.size() && run[pos] == ' ') ++pos;
  // Blanks before the first word stay when the run goes on a line.
  std::string line(pen_x != 0 ? pos : 0, ' ');
  int x = pen_x;
  int end_x = pen_x;
  bool line_breaks = false;
  while (*y < bottom) {
    Word word = ReadWord(run, pos);
    bool full = false;
    if (word.end > pos) {
      bool fits = canvas->TextWidth(line + word.text) < width - x - 2;
      if (!fits && line.empty() && x != 0) {
        // The run's first word does not fit after the text before it on
        // this line: it starts the next line rather than run off the edge.
        *y += line_height;
        if (*y > bottom - line_height) *y = bottom;
        x = 0;
        end_x = 0;
        continue;
      }
      if (fits || line.empty()) {
        // A word wider than the whole line stands alone and overflows.
        line += word.text;
        pos = word.end;
        line_breaks = word.breaks_line;
      } else {
        full = true;  // the word starts the next line
      }
    }
    bool used_up = pos >= run.size();
    if ((full || line_breaks || used_up) && !line.empty()) {
      int line_width = canvas->TextWidth(line);
      if (*y <= bottom - line_height) {
        canvas->DrawText(x, *y, line);
        if (drawn) drawn->push_back({x, *y, line_width});
      }
      end_x = x + line_width;
      if (!used_up || line_breaks) {
        *y += line_height;
        if (*y > bottom - line_height) *y = bottom;
      }
      line.clear();
      line_breaks = false;
      x = 0;
    }
    if (used_up) break;
  }
  return end_x;
}

std::vector<MarkupHotSpot> DrawMarkup(std::string_view text, int width, int height, ColorRef text_color,
                                      ColorRef background, const MarkupFont& font, MarkupState* state,
                                      MarkupCanvas* canvas) {
  std::vector<MarkupHotSpot> hot_spots;
  std::string encoded = EncodeEntities(text);
  MarkupStyle style(text_color, background, font);
  MarkupScanner scanner(encoded, state, &style);
  int pen_x = 0;
  int y = 0;
  std::vector<MarkupLine> lines;
  std::string_view run;
  for (MarkupScanner::Token token; (token = scanner.Next(&run)) != MarkupScanner::kEnd;) {
    if (token != MarkupScanner::kRun) continue;
    style.font.weight = state->boldDepth > 0 ? 700 : 400;
    style.font.italic = FontFlag(state->italicDepth);
    style.font.underline = FontFlag(state->underlineDepth);
    style.font.strikeOut = FontFlag(state->strikeDepth);
    MarkupFontMetrics metrics = canvas->SelectRunFont(style.font, style.textColor, style.background);
    int half = metrics.ascent / 2;
    int shift = (state->subscriptDepth > 0 ? half : 0) - (state->superscriptDepth > 0 ? half : 0);
    y += shift;
    lines.clear();
    pen_x = WrapMarkupRun(canvas, run, pen_x, width, height, metrics.height, &y, &lines);
    if (run == kLineBreakRun) pen_x = 0;
    y -= shift;
    if (state->insideLink) {
      for (const MarkupLine& line : lines)
        hot_spots.push_back({{line.x, line.y, line.x + line.width, line.y + metrics.height}, style.linkTarget});
    }
    if (state->pendingRules > 0) {
      if (y < height) canvas->DrawRule(0, width, y, state->ruleWidth, style.textColor);
      y = std::min(y + state->ruleWidth, height);
      pen_x = 0;
      --state->pendingRules;
    }
  }
  return hot_spots;
}
