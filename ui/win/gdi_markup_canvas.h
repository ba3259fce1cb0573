// GdiMarkupCanvas draws the markup layout on a device context: each run in a
// new font made from the control's own font and the run's description.
#ifndef QX_UI_WIN_GDI_MARKUP_CANVAS_H_
#define QX_UI_WIN_GDI_MARKUP_CANVAS_H_

#include <windows.h>

#include "fw/win/gdi.h"
#include "ui/markup_canvas.h"

class GdiMarkupCanvas : public MarkupCanvas {
 public:
  // `base` is the control's font; each run's font replaces the one `font`
  // holds, which must be selected into dc (or hold nothing) meanwhile.
  GdiMarkupCanvas(HDC dc, const LOGFONTA& base, CFont* font);

  MarkupFontMetrics SelectRunFont(const MarkupFont& font, ColorRef text, ColorRef background) override;
  int TextWidth(std::string_view text) override;
  void DrawText(int x, int y, std::string_view text) override;
  void DrawRule(int left, int right, int y, int width, ColorRef colour) override;

  // The description of a font as far as the markup changes it.
  static MarkupFont DescriptionOf(const LOGFONTA& font);

 private:
  HDC m_dc;
  LOGFONTA m_base;
  CFont* m_font;
};

#endif  // QX_UI_WIN_GDI_MARKUP_CANVAS_H_
