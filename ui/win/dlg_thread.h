// CDlgThread is a user-interface thread whose only work is to run one
// dialog modally, so that the dialog stays responsive while its creator
// waits on other work. The creator waits for Dialog().m_hWnd, does its work
// and closes the dialog through its OK handler.
#ifndef QX_UI_WIN_DLG_THREAD_H_
#define QX_UI_WIN_DLG_THREAD_H_

#include <windows.h>

#include <atomic>

#include "fw/win/dialog.h"
#include "fw/win/thread.h"

template <class Dialog>
class CDlgThread : public CWinThread {
 public:
  CDlgThread() = default;

  // Runs the dialog modally; false ends the thread once it is closed.
  BOOL InitInstance() override {
    m_pMainWnd = &m_dialog;
    m_dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
  }

  Dialog& GetDialog() { return m_dialog; }

  // The dialog's window once it exists (from any thread), else null.
  HWND DialogWindow() const { return m_dialog.m_hWnd; }

  // Closes the dialog from another thread as its OK handler does.
  void CloseDialog() {
    HWND hwnd = m_dialog.m_hWnd;
    if (hwnd) PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }

 private:
  Dialog m_dialog;
};

#endif  // QX_UI_WIN_DLG_THREAD_H_
