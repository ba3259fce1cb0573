#include "update/win/update_link.h"

bool UpdateLink::Enter() {
  // Counted first, then checked: Close clears the flag first, then waits
  // for the count, so one of the two always sees the other.
  m_nBusy.fetch_add(1);
  if (m_bOpen.load()) return true;
  m_nBusy.fetch_sub(1);
  return false;
}

void UpdateLink::Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool wait) {
  if (!window || !Enter()) return;
  if (wait) SendMessageA(window, message, wParam, lParam);
  else PostMessageA(window, message, wParam, lParam);
  Leave();
}

void UpdateLink::SendToDialog(UINT message, WPARAM wParam, LPARAM lParam) {
  Deliver(m_hDialog, message, wParam, lParam, true);
}

void UpdateLink::PostToDialog(UINT message, WPARAM wParam, LPARAM lParam) {
  Deliver(m_hDialog, message, wParam, lParam, false);
}

void UpdateLink::SendToProgress(UINT message, WPARAM wParam, LPARAM lParam) {
  Deliver(m_hProgress, message, wParam, lParam, true);
}

void UpdateLink::Close() {
  m_bOpen.store(false);
  // The worker may be inside a send to these windows, waiting for this
  // thread: answer sent messages until it is out.
  while (m_nBusy.load() != 0) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

bool UpdateLink::RequestStop() {
  int state = kRunning;
  return m_nState.compare_exchange_strong(state, kStopAsked) || state == kStopAsked;
}

bool UpdateLink::BeginReplace() {
  int state = kRunning;
  return m_nState.compare_exchange_strong(state, kReplacing);
}
