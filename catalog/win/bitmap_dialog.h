// CBitmapDialog is a dialog drawn over a background picture: the bitmap is
// tiled from the top-left corner across the client area, and labels are
// drawn straight onto it.
#ifndef QX_CATALOG_WIN_BITMAP_DIALOG_H_
#define QX_CATALOG_WIN_BITMAP_DIALOG_H_

#include <windows.h>

#include "fw/win/dialog.h"

class CBitmapDialog : public CDialog {
 public:
  CBitmapDialog(UINT template_id, HWND parent);
  ~CBitmapDialog() override;

  // Loads the background from the resource module; false when it is
  // missing (the window then shows its plain background colour).
  bool SetBitmap(UINT bitmap_id);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // Draws the background off screen first, so that it never flickers.
  void EraseBackground(HDC dc);

  HBITMAP m_hBitmap;
  SIZE m_size;
};

#endif  // QX_CATALOG_WIN_BITMAP_DIALOG_H_
