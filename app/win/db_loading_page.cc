#include "app/win/db_loading_page.h"

#include "res/messages.h"

CQuellixDbLoadingDlg::CQuellixDbLoadingDlg(CWnd* parent) : CPageDialog(IDD, parent) {}

BOOL CQuellixDbLoadingDlg::OnInitDialog() {
  CPageDialog::OnInitDialog();
  ::SendMessageA(GetParent(), WM_WIZ_START_SCAN, 0, 0);
  // Closed as a dialog; the window stays until the frame destroys it.
  EndDialog(IDOK);
  return TRUE;
}
