// The look every wizard page and list dialog shares: the title in "Arial"
// 24, the white band right of the header picture and the etched line below.
#ifndef QX_UI_WIN_PAGE_LOOK_H_
#define QX_UI_WIN_PAGE_LOOK_H_

#include <windows.h>

class CTitleLabel;

// The title colour of every page.
constexpr COLORREF kTitleLabelColour = RGB(41, 22, 111);

// Gives the bound title label its font and colours and puts it on top.
void ApplyPageTitleLook(CTitleLabel& title);

// Paints the band and the line, using the header picture control 1004 of
// `page` for their place; call after the page's own painting.
void PaintPageLook(HWND page, HDC dc);

// Handles WM_PAINT for a page whose only own drawing is the page look.
void PaintPage(HWND page);

#endif  // QX_UI_WIN_PAGE_LOOK_H_
