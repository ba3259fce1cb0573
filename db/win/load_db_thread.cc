#include "db/win/load_db_thread.h"

#include <commctrl.h>

#include "app/win/messages.h"
#include "db/threat_database.h"

void CProgressBarSink::SetRange(uint32_t high) {
  if (m_hBar) SendMessageA(m_hBar, PBM_SETRANGE32, 0, static_cast<LPARAM>(high));
}

void CProgressBarSink::SetPos(uint32_t pos) {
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
