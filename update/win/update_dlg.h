// CUpdateDlg is the web update's small modal dialog: a status line, the
// download's progress and Cancel, while CUpdateThread does the work. It
// ends with IDOK when the update replaced vizuz.dat (the database is to be
// loaded again), IDCANCEL when the file did not change.
#ifndef QX_UPDATE_WIN_UPDATE_DLG_H_
#define QX_UPDATE_WIN_UPDATE_DLG_H_

#include <windows.h>

#include <memory>
#include <string>

#include "fw/win/controls.h"
#include "fw/win/dialog.h"
#include "update/win/update_link.h"

class CUpdateThread;

class CUpdateDlg : public CDialog {
 public:
  enum { IDD = 156 };
  // The error text stays this long before the dialog closes.
  static constexpr UINT_PTR kErrorTimer = 1;
  static constexpr UINT kErrorDelayMs = 2000;

  // folder: the program folder whose database is updated ("" for the
  // running program's).
  explicit CUpdateDlg(std::string folder = std::string());
  ~CUpdateDlg() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Esc and the close box: the same as the Cancel button.
  void OnCancel() override;
  // Enter does not end the dialog.
  void OnOK() override {}

  CProgressCtrl m_progress;
  CUpdateThread* m_pThread;  // valid only until the worker starts: it deletes itself

 protected:
  // Cancel button, Esc and the close box: stops the worker and ends with
  // IDCANCEL, or, once the worker is replacing the database, waits for it.
  void OnStop();
  void OnStatus(const char* text);
  void OnDone(WPARAM first, LPARAM second);
  void OnTimer(UINT_PTR id);
  void Finish(int result);

  std::string m_folder;
  std::shared_ptr<UpdateLink> m_pLink;
  bool m_bFinished;
};

#endif  // QX_UPDATE_WIN_UPDATE_DLG_H_
