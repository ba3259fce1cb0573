// UpdateLink is what the update dialog and its worker share: the windows
// the worker reports to, the stop request and whether the database was
// replaced, and the rule that the worker reaches those windows only while
// the dialog is up.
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

  // Dialog side: asks the worker to stop. False when it is already putting
  // the new database in place, which is no longer stopped: its end is then
  // awaited.
  bool RequestStop();
  // Worker side: whether the dialog asked it to stop.
  bool StopRequested() const { return m_nState.load() == kStopAsked; }
  // Worker side, before and after the replacement of vizuz.dat: Begin is
  // false when a stop was asked first.
  bool BeginReplace();
  void EndReplace(bool replaced) { m_nState.store(replaced ? kReplaced : kUnchanged); }
  // Whether the worker replaced vizuz.dat (so the database is to be loaded
  // again).
  bool DatabaseChanged() const { return m_nState.load() == kReplaced; }

 private:
  // Counts the worker into a message; false (and not counted) once closed.
  bool Enter();
  void Leave() { m_nBusy.fetch_sub(1); }
  void Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool wait);

  // Running, then one of: stop asked; or replacing, then replaced or
  // unchanged. Whichever of the stop and the replacement comes first wins.
  enum { kRunning, kStopAsked, kReplacing, kReplaced, kUnchanged };
  std::atomic<int> m_nState{kRunning};
  const HWND m_hDialog;
  const HWND m_hProgress;
  std::atomic<bool> m_bOpen{true};
  std::atomic<int> m_nBusy{0};
};

#endif  // QX_UPDATE_WIN_UPDATE_LINK_H_
