// CSendEmailDataDlg is the small status window shown while the report of
// withheld findings is written and mailed; the report worker sets its text.
#ifndef QX_REPORT_WIN_SEND_EMAIL_DATA_DLG_H_
#define QX_REPORT_WIN_SEND_EMAIL_DATA_DLG_H_

#include <windows.h>

#include "fw/win/controls.h"
#include "fw/win/dialog.h"

class CSendEmailDataDlg : public CDialog {
 public:
  enum { IDD = 205 };

  CSendEmailDataDlg();

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

  CStatic m_status;
  CStatic m_icon;
};

#endif  // QX_REPORT_WIN_SEND_EMAIL_DATA_DLG_H_
