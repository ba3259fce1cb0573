#include "app/win/db_loading_page.h"

#include "res/messages.h"
#include "res/resource.h"
#include "ui/win/page_look.h"

CQuellixDbLoadingDlg::CQuellixDbLoadingDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CQuellixDbLoadingDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_PAGE_TITLE, m_title);
}

BOOL CQuellixDbLoadingDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ::SendMessageA(GetParent(), WM_WIZ_START_SCAN, 0, 0);
  // Closed as a dialog; the window stays until the frame destroys it.
  EndDialog(IDOK);
  if (m_hWnd) ApplyPageTitleLook(m_title);
  return TRUE;
}

LRESULT CQuellixDbLoadingDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PaintPage(m_hWnd);
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
