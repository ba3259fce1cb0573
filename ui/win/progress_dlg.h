// CProgressDlg is a small modeless window with a caption, one line of text
// and a progress bar that a worker thread drives with progress-bar messages.
#ifndef QX_UI_WIN_PROGRESS_DLG_H_
#define QX_UI_WIN_PROGRESS_DLG_H_

#include <windows.h>

#include "fw/win/controls.h"
#include "fw/win/dialog.h"
#include "ui/win/title_label.h"

class CProgressDlg : public CDialog {
 public:
  CProgressDlg();
  ~CProgressDlg() override;

  // Creates the window (once) as an owned window of `parent`, sets the
  // caption and the text, shows it and returns the progress bar's window.
  HWND Show(const char* caption, const char* text, CWnd* parent);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  // A progress window cannot be closed by Enter or Escape.
  void OnOK() override {}
  void OnCancel() override {}

  CProgressCtrl m_progress;
  CTitleLabel m_text;
  CStatic m_icon;
};

#endif  // QX_UI_WIN_PROGRESS_DLG_H_
