/*
 * Builds the status dialog from template IDD with no parent window, binds its status text and icon
 * controls, and puts a shared 32-pixel icon into the picture control as it opens.
 */
#include "report/win/send_email_data_dlg.h"

#include "fw/win/module.h"
#include "res/resource.h"

CSendEmailDataDlg::CSendEmailDataDlg() : CDialog(IDD, static_cast<CWnd*>(nullptr)) {}

void CSendEmailDataDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_SEND_EMAIL_STATUS, m_status);
  DDX_Control(dx, IDC_SEND_EMAIL_ICON, m_icon);
}

BOOL CSendEmailDataDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  HICON icon = static_cast<HICON>(
      LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_SEND_EMAIL), IMAGE_ICON, 32, 32, LR_SHARED));
  // A failed load leaves the control as the template has it; with LR_SHARED the system owns the
  // icon, so it is not destroyed here.
  if (icon) m_icon.SetIcon(icon);
  return TRUE;
}
