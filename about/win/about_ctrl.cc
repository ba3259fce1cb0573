/*
 * Draws the animated about picture. Start loads the logo and background bitmaps into memory
 * surfaces, renders the credits once into a third surface and makes a back surface of client size.
 * Each frame timer tick then composes the background, the logo columns and the credits into the
 * back surface and copies it to the window in one blit. The about_motion functions do the
 * arithmetic on m_motion and m_geometry. All four surfaces belong to the control and are freed in
 * its destructor.
 */
#include "about/win/about_ctrl.h"

#include "about/credits_text.h"
#include "fw/win/module.h"
#include "res/about_resource.h"

namespace {

const COLORREF kHeadingColour = RGB(16, 140, 231);

HFONT MakeArial(int height, bool bold) {
  return CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
}

HBITMAP LoadPicture(UINT id) {
  return static_cast<HBITMAP>(LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, 0));
}

}  // namespace

CAboutCtrl::CAboutCtrl()
    : m_strText("\tCAboutCtrl\n\n\rVandrel Software\nwww.vandrel.example\n"), m_geometry{0, 0, 0, 0} {}

CAboutCtrl::~CAboutCtrl() { FreeSurfaces(); }

// The surface takes ownership of the bitmap. Whatever it held before is freed first, so a null
// bitmap leaves it empty and returns false.
bool CAboutCtrl::MakeSurface(HDC screen, HBITMAP bitmap, Surface* surface) {
  FreeSurface(surface);
  if (!bitmap) return false;
  surface->dc = CreateCompatibleDC(screen);
  surface->bitmap = bitmap;
  surface->previous = SelectObject(surface->dc, bitmap);
  return true;
}

void CAboutCtrl::FreeSurface(Surface* surface) {
  // The original object goes back into the DC before it is deleted, so the bitmap is no longer
  // selected when it is deleted.
  if (surface->dc) {
    SelectObject(surface->dc, surface->previous);
    DeleteDC(surface->dc);
  }
  if (surface->bitmap) DeleteObject(surface->bitmap);
  *surface = Surface();
}

void CAboutCtrl::FreeSurfaces() {
  FreeSurface(&m_logo);
  FreeSurface(&m_background);
  FreeSurface(&m_credits);
  FreeSurface(&m_back);
}

void CAboutCtrl::Start() {
  // SS_NOTIFY makes a click reach the parent as STN_CLICKED.
  ModifyStyle(0, SS_NOTIFY);
  HDC screen = ::GetDC(m_hWnd);
  int logo_width = 0, logo_height = 0;
  if (MakeSurface(screen, LoadPicture(IDB_ABOUT_LOGO), &m_logo)) {
    BITMAP info;
    GetObjectA(m_logo.bitmap, sizeof info, &info);
    logo_width = info.bmWidth;
    logo_height = info.bmHeight;
  }
  if (MakeSurface(screen, LoadPicture(IDB_ABOUT_BACKGROUND), &m_background)) {
    BITMAP info;
    GetObjectA(m_background.bitmap, sizeof info, &info);
    SetWindowPos(nullptr, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Read after the resize to the background's size, so the back surface and the geometry match the
  // picture.
  RECT client;
  GetClientRect(&client);
  RenderCredits(screen);
  MakeSurface(screen, CreateCompatibleBitmap(screen, client.right, client.bottom), &m_back);
  ::ReleaseDC(m_hWnd, screen);
  m_geometry = {client.right, client.bottom, logo_width, logo_height};
  m_motion = StartMotion(m_geometry);
  // The timer starts only once the geometry and motion are set, because the first tick uses them.
  SetTimer(kFrameTimer, 40);
}

void CAboutCtrl::RenderCredits(HDC screen) {
  // Without a credits surface, DrawFrame skips the credits.
  if (!MakeSurface(screen, CreateCompatibleBitmap(screen, kCreditsWidth, kCreditsHeight), &m_credits)) return;
  HDC dc = m_credits.dc;
  RECT all = {0, 0, kCreditsWidth, kCreditsHeight};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HFONT heading = MakeArial(20, true), emphasis = MakeArial(14, true), plain = MakeArial(14, false);
  HGDIOBJ previous = SelectObject(dc, plain);
  SetBkMode(dc, TRANSPARENT);
  int y = 0;
  for (const CreditsLine& line : SplitCredits(m_strText)) {
    bool is_heading = line.style == CreditsStyle::kHeading;
    SelectObject(dc, is_heading ? heading : line.style == CreditsStyle::kEmphasis ? emphasis : plain);
    SetTextColor(dc, is_heading ? kHeadingColour : RGB(0, 0, 0));
    // A line's rectangle runs to the block's bottom, so text below row 300 is clipped.
    RECT row = {0, y, kCreditsWidth, kCreditsHeight};
    DrawTextA(dc, line.text.c_str(), static_cast<int>(line.text.size()), &row, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    // Each line advances by the height of the font just selected, so an empty line still moves
    // down by the plain font's height.
    y += metrics.tmHeight;
  }
  SelectObject(dc, previous);
  DeleteObject(heading);
  DeleteObject(emphasis);
  DeleteObject(plain);
}

void CAboutCtrl::DrawFrame() {
  // Ticks before Start, or after the back surface failed, draw nothing.
  if (!m_back.dc) return;
  DriftLogo(m_geometry, &m_motion);
  RECT all = {0, 0, m_geometry.client_width, m_geometry.client_height};
  FillRect(m_back.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  if (m_background.dc)
    BitBlt(m_back.dc, 0, 0, m_geometry.client_width, m_geometry.client_height, m_background.dc, 0, 0, SRCCOPY);
  // AND keeps the background wherever the logo and the credits are white.
  if (m_logo.dc) {
    // Each one-pixel column is placed on its own, which makes the logo sway and wave.
    for (int column = 1; column < m_geometry.logo_width; ++column) {
      ColumnPlace place = LogoColumnPlace(m_geometry, m_motion, column);
      BitBlt(m_back.dc, place.x, place.y, 1, m_geometry.logo_height, m_logo.dc, column, 0, SRCAND);
    }
  }
  int rows = VisibleCreditsRows(m_motion);
  // The blit ends at the clip line: at credits_y 150 it copies the block's top 50 rows to y
  // 150–199.
  if (m_credits.dc && rows > 0)
    BitBlt(m_back.dc, kCreditsLeft, m_motion.credits_y, kCreditsWidth, rows, m_credits.dc, 0, 0, SRCAND);
  // The credits move after drawing, so the next frame shows them one pixel higher.
  RiseCredits(m_geometry, &m_motion);
  HDC dc = ::GetDC(m_hWnd);
  BitBlt(dc, 0, 0, m_geometry.client_width, m_geometry.client_height, m_back.dc, 0, 0, SRCCOPY);
  ::ReleaseDC(m_hWnd, dc);
  // The phases turn last, so every column of this frame uses the same phases.
  TurnPhases(&m_motion);
}

LRESULT CAboutCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam != kFrameTimer) break;
      DrawFrame();
      return 0;
    case WM_PAINT:
      // Everything is drawn by the frames.
      ValidateRect(m_hWnd, nullptr);
      return 0;
    case WM_ERASEBKGND:
      // Returning 1 claims the erase, so the window is not cleared between frames.
      return 1;
    case WM_DESTROY:
      KillTimer(kFrameTimer);
      break;
  }
  return CStatic::WindowProc(message, wParam, lParam);
}
