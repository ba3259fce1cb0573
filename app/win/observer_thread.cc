/*
 * Runs the observer's loop on its own thread: under the watch lock it copies the scan thread's
 * status into the observer's own record, then sends that record's address to the page, which reads
 * it during the synchronous send. Each round sleeps 100 ms after a send and another 200 ms.
 */
#include "app/win/observer_thread.h"

#include "app/win/scan_thread.h"
#include "res/messages.h"

CObserverThread::CObserverThread(HWND page, CScanThread* scan_thread)
    : m_hPage(page), m_pScanThread(scan_thread) {
  m_bAutoDelete = FALSE;
  InitializeCriticalSection(&m_watchLock);
}

CObserverThread::~CObserverThread() { DeleteCriticalSection(&m_watchLock); }

void CObserverThread::Unwatch() {
  EnterCriticalSection(&m_watchLock);
  m_pScanThread = nullptr;
  LeaveCriticalSection(&m_watchLock);
}

int CObserverThread::Run() {
  while (m_nStopRequest.load() == 0) {
    EnterCriticalSection(&m_watchLock);
    bool watching = m_pScanThread != nullptr;
    if (watching) m_pScanThread->CopyStatus(&m_status);
    LeaveCriticalSection(&m_watchLock);
    if (watching) {
      // The stop is checked again after the copy, because the page may have stopped the observer
      // in the meantime and takes no status after that.
      if (m_nStopRequest.load() == 0)
        SendMessageA(m_hPage, WM_SCAN_STATUS, reinterpret_cast<WPARAM>(&m_status), 0);
      Sleep(100);
    } else {
      // The scan thread went without a stop: tell the page the scan is over.
      // After a stop the page wants no further status.
      if (m_nStopRequest.load() == 0) {
        m_status.state = kScanFinished;
        SendMessageA(m_hPage, WM_SCAN_STATUS, reinterpret_cast<WPARAM>(&m_status), 0);
      }
      m_nStopRequest.store(1);
    }
    Sleep(200);
  }
  return 0;
}
