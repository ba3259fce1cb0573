/*
 * The about dialog binds its picture control to CAboutCtrl, starts it, and then resizes the window
 * to fit the picture's new size, keeping the centre where it was. A click reported by the picture
 * ends the dialog.
 */
#include "about/win/about_dlg.h"

#include "res/about_resource.h"

CAboutDLL::CAboutDLL() : CDialog(IDD_ABOUT, static_cast<CWnd*>(nullptr)) {
  // Default text, replaced when ShowAbout passes its own.
  m_ctrlAbout.SetCreditsText(
      "\tCAboutDLL\n\n\rVandrel Software\nPrograms that keep your computer clean\n\nwww.vandrel.example\n");
}

void CAboutDLL::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_ABOUT_PICTURE, m_ctrlAbout);
}

BOOL CAboutDLL::OnInitDialog() {
  CDialog::OnInitDialog();
  m_ctrlAbout.Start();
  // The window fits the picture, about the same centre.
  RECT picture, window;
  m_ctrlAbout.GetWindowRect(&picture);
  GetWindowRect(&window);
  RECT wanted = {0, 0, picture.right - picture.left, picture.bottom - picture.top};
  AdjustWindowRectEx(&wanted, GetStyle(), FALSE, GetExStyle());
  int width = wanted.right - wanted.left, height = wanted.bottom - wanted.top;
  // A 300-pixel window that must become 420 wide moves left by (420 − 300) / 2 = 60.
  SetWindowPos(nullptr, window.left - (width - (window.right - window.left)) / 2,
               window.top - (height - (window.bottom - window.top)) / 2, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

BOOL CAboutDLL::OnCommand(WPARAM wParam, LPARAM lParam) {
  // A click on the picture closes the dialog with IDOK.
  if (LOWORD(wParam) == IDC_ABOUT_PICTURE && HIWORD(wParam) == STN_CLICKED) {
    EndDialog(IDOK);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}
