/*
 * Implements a static label that paints its own text with a chosen font, text colour and
 * background brush. Every setter invalidates, and Paint draws with DrawTextA using flags derived
 * from the control's styles. The same colours and brush also answer WM_CTLCOLORSTATIC.
 */
#include "ui/win/title_label.h"

#include <string>

CTitleLabel::CTitleLabel()
    : m_bFontSet(false), m_crBackground(GetSysColor(COLOR_BTNFACE)), m_crText(RGB(0, 0, 0)) {
  // The brush always matches m_crBackground; Paint and OnChildNotify both use it.
  m_brBackground.CreateSolidBrush(m_crBackground);
}

void CTitleLabel::Redraw() {
  if (m_hWnd) Invalidate();
}

void CTitleLabel::SetTextColor(COLORREF colour) {
  m_crText = colour;
  Redraw();
}

void CTitleLabel::SetBkColor(COLORREF colour) {
  m_crBackground = colour;
  m_brBackground.DeleteObject();
  // The brush is recreated so it keeps matching the new colour.
  m_brBackground.CreateSolidBrush(colour);
  Redraw();
}

void CTitleLabel::SetFont(int height, bool bold, const char* face) {
  m_font.DeleteObject();
  // If creation fails, m_bFontSet stays false and Paint falls back to the window's font.
  m_bFontSet = m_font.CreateFont(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH,
                                 face) != FALSE;
  Redraw();
}

UINT CTitleLabel::DrawFlags(DWORD style) {
  // Maps static-control styles to DrawTextA flags: alignment, single-line vertical centring, no
  // prefix and ellipsis. Word wrap is added only when none of the masked style bits is set.
  UINT flags = 0;
  if (style & SS_RIGHT) flags |= DT_RIGHT;
  if (style & SS_CENTER) flags |= DT_CENTER;
  if (style & SS_CENTERIMAGE) flags |= DT_VCENTER | DT_SINGLELINE;
  if (style & SS_NOPREFIX) flags |= DT_NOPREFIX;
  if (style & 0xC000) flags |= DT_WORD_ELLIPSIS;
  if (style & 0x4000) flags |= DT_END_ELLIPSIS;
  if (style & 0x8000) flags |= DT_PATH_ELLIPSIS;
  if (!(style & 0xC20C)) flags |= DT_WORDBREAK;
  return flags;
}

void CTitleLabel::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  RECT rect;
  GetClientRect(&rect);
  // The area behind the text has the background colour.
  FillRect(dc, &rect, m_brBackground);
  HFONT font = m_bFontSet ? static_cast<HFONT>(m_font) : GetFont();
  // Selected only when a font exists; the previous object is restored before EndPaint.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  // The text draws over the fill without boxes of another colour.
  SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, m_crText);
  std::string text = GetWindowText();
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect, DrawFlags(GetStyle()));
  if (old) SelectObject(dc, old);
  EndPaint(m_hWnd, &ps);
}

LRESULT CTitleLabel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // painted whole in WM_PAINT
    case WM_SETTEXT: {
      // The static control would draw the new text itself, in its own way.
      LRESULT result = DefWindowProc(message, wParam, lParam);
      Invalidate();
      return result;
    }
  }
  return CStatic::WindowProc(message, wParam, lParam);
}

bool CTitleLabel::OnChildNotify(UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
  if (message != WM_CTLCOLORSTATIC) return false;
  HDC dc = reinterpret_cast<HDC>(wParam);
  ::SetBkColor(dc, m_crBackground);
  ::SetTextColor(dc, m_crText);
  *result = reinterpret_cast<LRESULT>(static_cast<HBRUSH>(m_brBackground));
  // The returned brush stays owned by the label and must live as long as the parent may use it.
  return true;
}
