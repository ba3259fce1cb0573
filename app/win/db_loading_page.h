// CQuellixDbLoadingDlg is the wizard's loading page. It loads nothing and is
// never seen: its creation tells the frame to show the scanning page and
// start the scan, and it hides itself at once.
#ifndef QX_APP_WIN_DB_LOADING_PAGE_H_
#define QX_APP_WIN_DB_LOADING_PAGE_H_

#include "fw/win/dialog.h"
#include "ui/win/title_label.h"

class CQuellixDbLoadingDlg : public CDialog {
 public:
  enum { IDD = 129 };

  explicit CQuellixDbLoadingDlg(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override {}

 private:
  CTitleLabel m_title;
};

#endif  // QX_APP_WIN_DB_LOADING_PAGE_H_
