/*
 * Paints the header decoration of a wizard page and makes the title font. The picture's rectangle
 * is mapped into page coordinates, the white strip right of it is filled, and a two-row etched
 * line is drawn under it across the client area.
 */
#include "ui/win/header_band.h"

HFONT CreatePageTitleFont() {
  return CreateFontA(24, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
}

void PaintHeaderBand(HWND page, HDC dc) {
  HWND picture = GetDlgItem(page, kHeaderPictureId);
  if (picture == nullptr) return;
  RECT banner;
  GetWindowRect(picture, &banner);
  // Two points map the RECT in place from screen to page client coordinates.
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&banner), 2);
  RECT client;
  GetClientRect(page, &client);

  RECT strip = {banner.right, banner.top, client.right, banner.bottom};
  // Skipped when the picture reaches the client area's right edge.
  if (strip.right > strip.left) FillRect(dc, &strip, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

  // A 2-pixel 3-D rectangle: its top-left edges dark grey, bottom-right white.
  HBRUSH dark = CreateSolidBrush(RGB(100, 100, 100));
  HBRUSH light = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RECT top = {client.left, banner.bottom, client.right, banner.bottom + 1};
  RECT bottom = {client.left, banner.bottom + 1, client.right, banner.bottom + 2};
  FillRect(dc, &top, dark);
  FillRect(dc, &bottom, light);
  // The left column is dark and the right column white over both rows, closing the rectangle's
  // ends.
  RECT left = {client.left, banner.bottom, client.left + 1, banner.bottom + 2};
  FillRect(dc, &left, dark);
  RECT right = {client.right - 1, banner.bottom, client.right, banner.bottom + 2};
  FillRect(dc, &right, light);
  // Only the created brush is deleted; the white one is a stock object.
  DeleteObject(dark);
}
