// CObserverThread copies the scan thread's status about every 300 ms and
// sends the copy to the scanning page (WM_SCAN_STATUS, synchronously).
#ifndef QX_APP_WIN_OBSERVER_THREAD_H_
#define QX_APP_WIN_OBSERVER_THREAD_H_

#include <windows.h>

#include <atomic>

#include "fw/win/thread.h"
#include "scan/scan_status.h"

class CScanThread;

class CObserverThread : public CWinThread {
 public:
  // Built with automatic deletion off; the page turns it on when it stops
  // the observer, which then deletes itself as its thread ends.
  CObserverThread(HWND page, CScanThread* scan_thread);
  ~CObserverThread() override;

  BOOL InitInstance() override { return TRUE; }
  int Run() override;

  // From the UI thread, before it deletes the watched scan thread: the
  // observer no longer touches it (a copy in progress ends first).
  void Unwatch();
  // From the UI thread: the loop ends at its next round.
  void RequestStop() { m_nStopRequest.store(1); }

 private:
  std::atomic<LONG> m_nStopRequest{0};
  HWND m_hPage;
  ScanStatus m_status;
  CScanThread* m_pScanThread;      // null once unwatched; guarded by m_watchLock
  CRITICAL_SECTION m_watchLock;
};

#endif  // QX_APP_WIN_OBSERVER_THREAD_H_
