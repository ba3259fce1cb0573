/*
 * Colours an edit control through the colour messages reflected from its parent. SetColours keeps
 * the colours and rebuilds both brushes. Until it is called, OnChildNotify declines and the
 * default colours apply. Focus changes trigger a repaint so the matching brush is chosen.
 */
#include "catalog/win/colour_edit.h"

CColourEdit::CColourEdit()
    : m_crBackground(GetSysColor(COLOR_WINDOW)),
      m_crFocusBackground(GetSysColor(COLOR_WINDOW)),
      m_crText(GetSysColor(COLOR_WINDOWTEXT)) {}

void CColourEdit::SetColours(COLORREF background, COLORREF focus_background, COLORREF text) {
  m_crBackground = background;
  m_crFocusBackground = focus_background;
  m_crText = text;
  m_brBackground.DeleteObject();
  m_brBackground.CreateSolidBrush(background);
  m_brFocusBackground.DeleteObject();
  m_brFocusBackground.CreateSolidBrush(focus_background);
  if (m_hWnd) Invalidate();
}

bool CColourEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
  // A read-only edit asks with WM_CTLCOLORSTATIC.
  if ((message != WM_CTLCOLOREDIT && message != WM_CTLCOLORSTATIC) || !m_brBackground.GetSafeHandle()) return false;
  bool focused = ::GetFocus() == m_hWnd;
  HDC dc = reinterpret_cast<HDC>(wParam);
  SetTextColor(dc, m_crText);
  SetBkColor(dc, focused ? m_crFocusBackground : m_crBackground);
  *result = reinterpret_cast<LRESULT>(static_cast<HBRUSH>(focused ? m_brFocusBackground : m_brBackground));
  return true;
}

LRESULT CColourEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = CEdit::WindowProc(message, wParam, lParam);
  // The colour follows the focus.
  if ((message == WM_SETFOCUS || message == WM_KILLFOCUS) && m_crBackground != m_crFocusBackground) Invalidate();
  return result;
}
