#include "db/win/load_db_thread.h"

#include <commctrl.h>

#include "db/threat_database.h"
#include "res/messages.h"

void CProgressBarSink::SetRange(uint32_t high) {
  m_high = high;
  m_shown = 0;
  m_anyShown = false;
  if (m_hBar) SendMessageA(m_hBar, PBM_SETRANGE32, 0, static_cast<LPARAM>(high));
}

void CProgressBarSink::SetPos(uint32_t pos) {
  // Every message goes to another thread's window and waits for it: a large
  // database reports a position per threat, so only moves the bar can show
  // (a 1/1024 of the range, or the end) are sent.
  const uint32_t step = m_high / 1024;
  if (m_anyShown && pos != m_high && (pos > m_shown ? pos - m_shown : m_shown - pos) <= step)
    return;
  m_shown = pos;
  m_anyShown = true;
  if (m_hBar) SendMessageA(m_hBar, PBM_SETPOS, static_cast<WPARAM>(pos), 0);
}

CLoadDbThread::CLoadDbThread(CThreatDatabase& database, HWND progress, HWND notify)
    : m_hProgress(progress), m_hNotify(notify), m_database(database), m_sink(progress) {
  m_bAutoDelete = FALSE;
}

int CLoadDbThread::Run() {
  Sleep(200);
  m_database.Clear();
  m_database.SetProgressWindow(m_hProgress ? &m_sink : nullptr);
  int result = m_database.Load();
  // The sink goes with this object; the database must not keep it.
  m_database.SetProgressWindow(nullptr);
  PostMessageA(m_hNotify, WM_DB_LOADED, static_cast<WPARAM>(result), 0);
  return 1;
}
