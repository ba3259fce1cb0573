// CQuarantineThread moves findings into quarantine files, or puts quarantined
// items back, on a worker thread that reports into a progress dialog.
#ifndef QX_VAULT_WIN_QUARANTINE_THREAD_H_
#define QX_VAULT_WIN_QUARANTINE_THREAD_H_

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "db/path_variables.h"
#include "fw/win/thread.h"
#include "vault/quarantine_item.h"
#include "vault/quarantine_progress.h"

// What a job and its progress dialog share: the cancel flag, the items that
// could not be moved, and the dialog's windows the job reports into. The
// dialog takes the windows back (Release) when it closes before the job has
// ended; from then on the job sends nothing to them, so no message can reach
// a window that is gone or a later one that got its handle.
class CQuarantineLink : public QuarantineProgress {
 public:
  CQuarantineLink();
  ~CQuarantineLink() override;
  CQuarantineLink(const CQuarantineLink&) = delete;
  CQuarantineLink& operator=(const CQuarantineLink&) = delete;

  // On the windows' thread, before the job starts.
  void SetWindows(HWND item_label, HWND counter_label, HWND progress, HWND notify);
  // On the windows' thread: waits for a report being sent (answering the
  // messages sent to this thread meanwhile) and forgets the windows.
  void Release();

  void Cancel() { InterlockedExchange(&m_cancel, 1); }
  void ClearCancel() { InterlockedExchange(&m_cancel, 0); }
  bool Cancelled() const override { return m_cancel != 0; }

  // From the job before Done: whether every item had its turn, which a
  // cancel that came after the last item was done leaves true.
  void SetWhole(bool whole) { InterlockedExchange(&m_whole, whole ? 1 : 0); }
  bool Whole() const { return m_whole != 0; }

  // From the job. Each sends to its window only while the dialog still
  // lends it; Done sends WM_QUARANTINE_DONE and waits for its handling.
  void ShowItem(const std::string& path, size_t index, size_t count) override;
  void SetRange(int high) override;
  void SetPos(int pos) override;
  void Done();

  // The original paths of items that stayed where they were (quarantine)
  // or could not be put back (restore).
  void AddFailure(const std::string& path) override;
  std::vector<std::string> Failures() const;
  // The original paths of items moved (into the quarantine or back).
  void AddMoved(const std::string& path) override;
  std::vector<std::string> Moved() const;

 private:
  void Send(HWND CQuarantineLink::*window, UINT message, WPARAM wParam, LPARAM lParam);

  HANDLE m_hMutex;  // held while a window of the dialog is used
  HWND m_hItemLabel = nullptr;
  HWND m_hCounterLabel = nullptr;
  HWND m_hProgress = nullptr;
  HWND m_hNotify = nullptr;
  volatile LONG m_cancel = 0;
  volatile LONG m_whole = 0;
  mutable CRITICAL_SECTION m_failuresLock;  // and of the moved items
  std::vector<std::string> m_failures;
  std::vector<std::string> m_moved;
};

class CQuarantineThread : public CWinThread {
 public:
  enum Mode { kRestore = 1, kQuarantine = 2 };

  // The quarantine files go to folder (with its trailing "\"), by default
  // the program folder's Quarantine\. The system's folders that the job
  // protects are those of folders (the loaded database's path variables).
  explicit CQuarantineThread(const PathVariableTable& folders, std::string folder = std::string());

  // Appends an item to quarantine (with a registry value's own name, "" when
  // unknown); false, and nothing added, when its path does not fit the
  // record.
  bool AddItem(int kind, const std::string& path, const std::string& value_name = std::string());
  void AddItem(const QuarantineRequest& request) { m_items.push_back(request); }
  // Appends a quarantine file to restore.
  void AddQuarantineFile(const std::string& path);
  size_t ItemCount() const { return m_items.size(); }
  size_t QuarantineFileCount() const { return m_files.size(); }

  // Set the mode, clear the cancel flag and start the thread, which deletes
  // the object when its run ends. False when no thread could start: the
  // object is then still the caller's.
  BOOL StartQuarantine() { return Start(kQuarantine); }
  BOOL StartRestore() { return Start(kRestore); }
  void Cancel() { m_link->Cancel(); }

  // Shared with the progress dialog; alive as long as either holds it.
  const std::shared_ptr<CQuarantineLink>& Link() const { return m_link; }
  const std::string& Folder() const { return m_folder; }

  BOOL InitInstance() override { return TRUE; }
  // Runs the job (QuarantineJob over the Win32 Env, registry and host), then
  // sends the completion notice; exit code 1.
  int Run() override;

 private:
  BOOL Start(Mode mode);

  const PathVariableTable& m_folders;
  std::string m_folder;
  Mode m_mode = kQuarantine;
  std::vector<QuarantineRequest> m_items;
  std::vector<std::string> m_files;
  std::shared_ptr<CQuarantineLink> m_link;
};

#endif  // QX_VAULT_WIN_QUARANTINE_THREAD_H_
