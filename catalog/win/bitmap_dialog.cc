/*
 * Paints a dialog background by tiling a resource bitmap over the button-face colour, drawn off
 * screen and copied in one step. Labels without their own window object get transparent text and a
 * null brush, so the picture shows through.
 */
#include "catalog/win/bitmap_dialog.h"

#include "fw/win/module.h"

CBitmapDialog::CBitmapDialog(UINT template_id, HWND parent)
    : CDialog(template_id, parent), m_hBitmap(nullptr), m_size{0, 0} {}

CBitmapDialog::~CBitmapDialog() {
  if (m_hBitmap) DeleteObject(m_hBitmap);
}

bool CBitmapDialog::SetBitmap(UINT bitmap_id) {
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(bitmap_id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  // A failed load keeps the previous picture. A good load replaces the previous bitmap and frees
  // it, so the dialog owns one bitmap at a time.
  if (!bitmap) return false;
  if (m_hBitmap) DeleteObject(m_hBitmap);
  m_hBitmap = bitmap;
  BITMAP info;
  GetObjectA(bitmap, sizeof info, &info);
  m_size = {info.bmWidth, info.bmHeight};
  // Before the window exists there is nothing to repaint; the first WM_ERASEBKGND draws the
  // picture.
  if (m_hWnd) Invalidate();
  return true;
}

void CBitmapDialog::EraseBackground(HDC dc) {
  RECT client;
  GetClientRect(&client);
  int width = client.right, height = client.bottom;
  if (width <= 0 || height <= 0) return;
  HDC back = CreateCompatibleDC(dc);
  HBITMAP surface = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ old_surface = SelectObject(back, surface);
  FillRect(back, &client, GetSysColorBrush(COLOR_BTNFACE));
  if (m_hBitmap && m_size.cx > 0 && m_size.cy > 0) {
    HDC picture = CreateCompatibleDC(dc);
    HGDIOBJ old_picture = SelectObject(picture, m_hBitmap);
    // Tiles start at the origin, and the last row and column are clipped by the surface. For
    // example, a 100-pixel-wide picture in a 250-pixel client is drawn at x 0, 100 and 200.
    for (int y = 0; y < height; y += m_size.cy)
      for (int x = 0; x < width; x += m_size.cx) BitBlt(back, x, y, m_size.cx, m_size.cy, picture, 0, 0, SRCCOPY);
    SelectObject(picture, old_picture);
    DeleteDC(picture);
  }
  BitBlt(dc, 0, 0, width, height, back, 0, 0, SRCCOPY);
  SelectObject(back, old_surface);
  DeleteObject(surface);
  DeleteDC(back);
}

LRESULT CBitmapDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      EraseBackground(reinterpret_cast<HDC>(wParam));
      return 1;
    case WM_CTLCOLORSTATIC:
      // Labels without an object of their own show the picture through.
      if (!CWnd::FromHandlePermanent(reinterpret_cast<HWND>(lParam))) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
      }
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
