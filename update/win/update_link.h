// UpdateLink is what the update dialog and its worker share: the windows
// the worker reports to, the stop flag, and the rule that the worker
// reaches those windows only while the dialog is up.
#ifndef QX_UPDATE_WIN_UPDATE_LINK_H_
#define QX_UPDATE_WIN_UPDATE_LINK_H_

#include <windows.h>

#include <atomic>

class UpdateLink {
 public:
  UpdateLink(HWND dialog, HWND progress) : m_hDialog(dialog), m_hProgress(progress) {}
  UpdateLink(const UpdateLink&) = delete;
  UpdateLink& operator=(const UpdateLink&) = delete;

  // Worker side: a message to the dialog or to its progress bar, dropped
  // once the dialog has closed the link. Send waits for the answer.
  void SendToDialog(UINT message, WPARAM wParam, LPARAM lParam);
  void PostToDialog(UINT message, WPARAM wParam, LPARAM lParam);
  void SendToProgress(UINT message, WPARAM wParam, LPARAM lParam);

  // Dialog side, on its own thread, before its windows go: from its return
  // no message of the worker reaches them. A send the worker has already
  // begun is answered meanwhile.
  void Close();

  // Set to 1 by the dialog to stop the worker; read by the worker.
  std::atomic<int> m_nStop{0};

 private:
  // Counts the worker into a message; false (and not counted) once closed.
  bool Enter();
  void Leave() { m_nBusy.fetch_sub(1); }
  void Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool wait);

  const HWND m_hDialog;
  const HWND m_hProgress;
  std::atomic<bool> m_bOpen{true};
  std::atomic<int> m_nBusy{0};
};

#endif  // QX_UPDATE_WIN_UPDATE_LINK_H_
