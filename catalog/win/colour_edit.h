// CColourEdit is an edit control with a background colour of its own, one
// for when it has the focus and one for when it has not.
#ifndef QX_CATALOG_WIN_COLOUR_EDIT_H_
#define QX_CATALOG_WIN_COLOUR_EDIT_H_

#include <windows.h>

#include "fw/win/controls.h"
#include "fw/win/gdi.h"

class CColourEdit : public CEdit {
 public:
  CColourEdit();

  void SetColours(COLORREF background, COLORREF focus_background, COLORREF text);
  COLORREF Background() const { return m_crBackground; }

  bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  COLORREF m_crBackground;
  COLORREF m_crFocusBackground;
  COLORREF m_crText;
  CBrush m_brBackground;
  CBrush m_brFocusBackground;
};

#endif  // QX_CATALOG_WIN_COLOUR_EDIT_H_
