/*
 * Holds the shared page styling: the title label's font and colours, and painting the white band
 * and the etched line, both placed from the header control's rectangle.
 */
#include "ui/win/page_look.h"

#include "res/resource.h"
#include "ui/win/title_label.h"

void ApplyPageTitleLook(CTitleLabel& title) {
  title.SetFont(24, false, "Arial");
  title.SetTextColor(kTitleLabelColour);
  // The title stands in the white band over the header's light end.
  title.SetBkColor(RGB(255, 255, 255));
  // Raising it in z-order keeps the title visible where it overlaps the header picture.
  title.SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void PaintPageLook(HWND page, HDC dc) {
  HWND header = GetDlgItem(page, IDC_PAGE_HEADER);
  if (!header) return;
  RECT bitmap;
  GetWindowRect(header, &bitmap);
  // Two points convert the RECT in place from screen to page client coordinates.
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&bitmap), 2);
  RECT client;
  GetClientRect(page, &client);
  RECT band = {bitmap.right, bitmap.top, client.right, bitmap.bottom};
  FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // A 3D rectangle 2 pixels high: grey above and left, white below and right.
  int y = bitmap.bottom;
  int width = client.right - client.left;
  HBRUSH grey = CreateSolidBrush(RGB(100, 100, 100));
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  // With a width of 400 and y at 60: grey on row 60 from 0 to 398, grey at column 0, white on row
  // 61 across all 400, and white at column 399 on both rows.
  RECT top = {0, y, width - 1, y + 1};
  RECT left = {0, y, 1, y + 1};
  RECT bottom = {0, y + 1, width, y + 2};
  RECT right = {width - 1, y, width, y + 2};
  FillRect(dc, &top, grey);
  FillRect(dc, &left, grey);
  FillRect(dc, &bottom, white);
  FillRect(dc, &right, white);
  // The white brush is a stock object and is not deleted.
  DeleteObject(grey);
}

void PaintPage(HWND page) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(page, &ps);
  PaintPageLook(page, dc);
  EndPaint(page, &ps);
}
