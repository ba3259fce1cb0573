// CTitleLabel is a static control drawn in its own font and colours: the
// headings of the wizard pages and dialogs.
#ifndef QX_UI_WIN_TITLE_LABEL_H_
#define QX_UI_WIN_TITLE_LABEL_H_

#include <windows.h>

#include "fw/win/controls.h"
#include "fw/win/gdi.h"

class CTitleLabel : public CStatic {
 public:
  CTitleLabel();

  // Stores the colour and redraws.
  void SetTextColor(COLORREF colour);
  // Replaces the background brush and redraws.
  void SetBkColor(COLORREF colour);
  // Creates the label's own font (weight 700 if bold, else 400) and uses it
  // from then on.
  void SetFont(int height, bool bold, const char* face);

  COLORREF TextColor() const { return m_crText; }
  COLORREF BkColor() const { return m_crBackground; }
  HFONT OwnFont() const { return m_bFontSet ? static_cast<HFONT>(m_font) : nullptr; }

  // DrawText flags for a static control style.
  static UINT DrawFlags(DWORD style);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Answers the parent's WM_CTLCOLORSTATIC about this control.
  bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void Paint();
  void Redraw();

  CFont m_font;
  bool m_bFontSet;
  COLORREF m_crBackground;
  CBrush m_brBackground;
  COLORREF m_crText;
};

#endif  // QX_UI_WIN_TITLE_LABEL_H_
