// CQuellixDbLoadingDlg is the wizard's loading page. It loads nothing and is
// never seen: its creation tells the frame to show the scanning page and
// start the scan, and it hides itself at once.
#ifndef QX_APP_WIN_DB_LOADING_PAGE_H_
#define QX_APP_WIN_DB_LOADING_PAGE_H_

#include "ui/win/page_dialog.h"

class CQuellixDbLoadingDlg : public CPageDialog {
 public:
  enum { IDD = 129 };

  explicit CQuellixDbLoadingDlg(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
};

#endif  // QX_APP_WIN_DB_LOADING_PAGE_H_
