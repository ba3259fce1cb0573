// CLoadDbThread reads vizuz.dat into the threat database off the user
// interface thread, advancing a progress bar, and posts WM_DB_LOADED with
// the result to the window that started it.
#ifndef QX_DB_WIN_LOAD_DB_THREAD_H_
#define QX_DB_WIN_LOAD_DB_THREAD_H_

#include <windows.h>

#include "db/progress_sink.h"
#include "fw/win/thread.h"

class CThreatDatabase;

// A progress bar driven by messages from another thread: the range is
// 0 .. high (PBM_SETRANGE32), the position PBM_SETPOS (moves too small to
// show are not sent).
class CProgressBarSink : public ProgressSink {
 public:
  explicit CProgressBarSink(HWND bar) : m_hBar(bar) {}
  void SetRange(uint32_t high) override;
  void SetPos(uint32_t pos) override;

 private:
  HWND m_hBar;
  uint32_t m_high = 0;
  uint32_t m_shown = 0;  // the position last sent
  bool m_anyShown = false;
};

class CLoadDbThread : public CWinThread {
 public:
  // The starter frees the object once the thread has ended
  // (m_bAutoDelete is off), so it is freed exactly once and never early.
  CLoadDbThread(CThreatDatabase& database, HWND progress, HWND notify);

  BOOL InitInstance() override { return TRUE; }
  // Waits 200 ms, empties and loads the database, posts WM_DB_LOADED with
  // the result (1 loaded, 0 failed) to the notify window; exit code 1.
  int Run() override;

  HWND m_hProgress;
  HWND m_hNotify;
  CThreatDatabase& m_database;

 private:
  CProgressBarSink m_sink;
};

#endif  // QX_DB_WIN_LOAD_DB_THREAD_H_
