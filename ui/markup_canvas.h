// MarkupCanvas is what the markup layout needs of a drawing surface: a font
// made from a run's description, text measured in it, text and rules drawn.
// The control draws on a GDI device context; tests record the calls.
#ifndef QX_UI_MARKUP_CANVAS_H_
#define QX_UI_MARKUP_CANVAS_H_

#include <string_view>

#include "ui/markup_color.h"
#include "ui/markup_scanner.h"

struct MarkupFontMetrics {
  int height = 0;  // of a line
  int ascent = 0;
};

class MarkupCanvas {
 public:
  virtual ~MarkupCanvas() = default;

  // Makes a font from the description and the run's colours current for
  // the measuring and drawing that follow; returns the font's metrics.
  virtual MarkupFontMetrics SelectRunFont(const MarkupFont& font, ColorRef text, ColorRef background) = 0;
  // The width of a text in the current font.
  virtual int TextWidth(std::string_view text) = 0;
  // Draws a text with its top left corner at (x, y).
  virtual void DrawText(int x, int y, std::string_view text) = 0;
  // Draws a solid rule across [left, right) with its top edge at y.
  virtual void DrawRule(int left, int right, int y, int width, ColorRef colour) = 0;
};

#endif  // QX_UI_MARKUP_CANVAS_H_
