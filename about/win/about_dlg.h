// CAboutDLL is the about window: captionless, one picture control that
// covers it all; a click on the picture closes it.
#ifndef QX_ABOUT_WIN_ABOUT_DLG_H_
#define QX_ABOUT_WIN_ABOUT_DLG_H_

#include <windows.h>

#include "about/win/about_ctrl.h"
#include "fw/win/dialog.h"

class CAboutDLL : public CDialog {
 public:
  enum { IDD = 1002 };

  CAboutDLL();

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange* dx) override;

  CAboutCtrl m_ctrlAbout;
};

#endif  // QX_ABOUT_WIN_ABOUT_DLG_H_
