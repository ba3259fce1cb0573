// The markup's layout: the text's runs word-wrapped to the control's width
// and drawn line by line on a canvas, with the areas of the links drawn.
#ifndef QX_UI_MARKUP_LAYOUT_H_
#define QX_UI_MARKUP_LAYOUT_H_

#include <string>
#include <string_view>
#include <vector>

#include "ui/markup_color.h"
#include "ui/markup_canvas.h"
#include "ui/markup_scanner.h"

struct MarkupRect {
  int left, top, right, bottom;
};

// An area of the control that opens a link: one per line of link text drawn.
struct MarkupHotSpot {
  MarkupRect rect;
  std::string target;  // as written after "<A HREF="
};

// One line of a run as drawn.
struct MarkupLine {
  int x, y, width;
};

// Word-wraps one run into the area from (0, *y) to (width, bottom), the
// first line starting at pen x: draws the lines that fit whole, adds them
// to *drawn, and moves *y down past each line that a later one follows (to
// bottom once the next line would not fit). Returns the pen x after the
// run's last line; 0 when the area is already full.
int WrapMarkupRun(MarkupCanvas* canvas, std::string_view run, int pen_x, int width, int bottom, int line_height,
                  int* y, std::vector<MarkupLine>* drawn);

// Parses the window text of a markup control and draws it on the canvas in
// the area (0, 0) to (width, height) (the caller fills the background). The
// state carries the tag depths from paint to paint. Returns the link areas.
std::vector<MarkupHotSpot> DrawMarkup(std::string_view text, int width, int height, ColorRef text_color,
                                      ColorRef background, const MarkupFont& font, MarkupState* state,
                                      MarkupCanvas* canvas);

#endif  // QX_UI_MARKUP_LAYOUT_H_
