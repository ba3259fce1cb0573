// CQuarantineProcessingDlg runs one quarantine or restore job and shows its
// progress under an animated picture; it closes itself when the job is done.
#ifndef QX_VAULT_WIN_QUARANTINE_PROCESSING_DLG_H_
#define QX_VAULT_WIN_QUARANTINE_PROCESSING_DLG_H_

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "fw/win/controls.h"
#include "fw/win/dialog.h"
#include "ui/win/gif_animation.h"

class CQuarantineLink;
class CQuarantineThread;

class CQuarantineProcessingDlg : public CDialog {
 public:
  enum { IDD = 153 };
  enum Mode { kQuarantine = 0, kRestore = 1 };

  explicit CQuarantineProcessingDlg(CWnd* parent = nullptr);
  ~CQuarantineProcessingDlg() override;

  // The dialog takes the job over: it starts it, and deletes it only if it
  // never started (a started job deletes itself).
  void SetJob(CQuarantineThread* job);
  void SetMode(Mode mode) { m_nMode = mode; }

  // Ends with IDOK when the job reported its end with every item done or
  // failed on its own, IDCANCEL when the user's cancel stopped it short
  // (once the job has stopped) or the job could not start.
  BOOL OnInitDialog() override;
  void OnCancel() override;
  void OnOK() override {}  // Enter does not end the job's dialog
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // After an ending with IDOK: the original paths of the items the job
  // could not move.
  const std::vector<std::string>& Failures() const { return m_failures; }
  // Once the job has ended, whichever way: the original paths of the items
  // it moved, which a cancel leaves moved.
  const std::vector<std::string>& Moved() const { return m_moved; }

 protected:
  void OnQuarantineDone();
  // Takes the dialog's windows back from a job that may still run.
  void ReleaseJob();

  CQuarantineThread* m_pJob;  // owned until started
  std::shared_ptr<CQuarantineLink> m_link;
  Mode m_nMode;
  bool m_bDone;
  bool m_bCancelled;
  std::vector<std::string> m_failures;
  std::vector<std::string> m_moved;
  CGifAnimation m_animation;
  CProgressCtrl m_progress;
};

#endif  // QX_VAULT_WIN_QUARANTINE_PROCESSING_DLG_H_
