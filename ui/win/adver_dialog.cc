#include "ui/win/adver_dialog.h"

#include <shellapi.h>
#include <windowsx.h>

#include <cstdlib>

#include "base/win/program_settings.h"
#include "res/resource.h"

// The main program's details page on the maker's web site.
const char CAdverDialog::kMorePath[] = "/viewprogram.php?prog=16";

CAdverDialog::CAdverDialog(CWnd* parent) : CDialog(IDD_ADVERT, parent), m_hRegion(nullptr) {}

CAdverDialog::~CAdverDialog() = default;

BOOL CAdverDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // The window takes the picture's size, whatever the dialog units come to
  // with the fonts at hand, so that the click areas lie on the picture.
  RECT picture;
  HWND picture_control = GetDlgItem(IDC_ADVERT_PICTURE);
  if (picture_control && ::GetClientRect(picture_control, &picture) && picture.right > 0 && picture.bottom > 0) {
    RECT window = picture;
    AdjustWindowRectEx(&window, GetStyle(), FALSE, GetExStyle());
    SetWindowPos(nullptr, 0, 0, window.right - window.left, window.bottom - window.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT rect;
  GetWindowRect(&rect);
  ScreenToClient(&rect);
  // Rounded corners; the region reaches 2 pixels below the window.
  m_hRegion = CreateRoundRectRgn(rect.left, rect.top, rect.right, rect.bottom + 2, 20, 20);
  if (m_hRegion && !SetWindowRgn(m_hWnd, m_hRegion, TRUE)) {
    DeleteObject(m_hRegion);
    m_hRegion = nullptr;
  }
  SetTimer(kCloseTimer, kCloseAfterMs);
  return TRUE;
}

bool CAdverDialog::InCloseArea(int x, int y) { return std::abs(357 - x) < 40 && std::abs(27 - y) < 40; }

bool CAdverDialog::InMoreArea(int x, int y) { return std::abs(97 - x) < 90 && std::abs(178 - y) < 40; }

void CAdverDialog::OpenPage(const char* url) { ShellExecuteA(m_hWnd, "open", url, nullptr, nullptr, SW_SHOW); }

void CAdverDialog::OnLButtonDown(int x, int y) {
  if (InCloseArea(x, y)) {
    EndDialog(IDOK);
  } else if (InMoreArea(x, y)) {
    OpenPage(ConfiguredMakerServer().Url(kMorePath).c_str());
    EndDialog(IDOK);
  }
}

LRESULT CAdverDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
      OnLButtonDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      break;  // then handled as usual
    case WM_TIMER:
      if (wParam == kCloseTimer) {
        KillTimer(kCloseTimer);
        EndDialog(IDOK);
        return 0;
      }
      break;
    case WM_COMMAND:
      // Enter and Escape close it too, always with the OK result.
      if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) {
        EndDialog(IDOK);
        return 0;
      }
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
