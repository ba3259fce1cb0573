// The look shared by the wizard pages with the header picture (control
// 1004): a white band right of the picture, an etched line under it, and the
// page title's font and colour.
#ifndef QX_UI_WIN_HEADER_BAND_H_
#define QX_UI_WIN_HEADER_BAND_H_

#include <windows.h>

// The header picture and the page title of every page.
constexpr int kHeaderPictureId = 1004;
constexpr int kPageTitleId = 1005;

// The title's text colour.
constexpr COLORREF kPageTitleColour = RGB(41, 22, 111);

// "Arial", 24 pixels, normal weight; the caller deletes it.
HFONT CreatePageTitleFont();

// Paints the white strip from the picture's right edge to the client area's
// right edge, and under the picture a 2-pixel 3-D line across the client
// area (RGB(100, 100, 100) above, white below). Nothing without a picture.
void PaintHeaderBand(HWND page, HDC dc);

#endif  // QX_UI_WIN_HEADER_BAND_H_
