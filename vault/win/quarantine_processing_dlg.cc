#include "vault/win/quarantine_processing_dlg.h"

#include "base/env.h"
#include "fw/win/module.h"
#include "res/messages.h"
#include "res/resource.h"
#include "vault/win/quarantine_thread.h"

namespace {

constexpr COLORREF kAnimationColorKey = RGB(255, 0, 255);

}  // namespace

CQuarantineProcessingDlg::CQuarantineProcessingDlg(CWnd* parent)
    : CDialog(IDD, parent), m_pJob(nullptr), m_nMode(kQuarantine), m_bDone(false), m_bCancelled(false) {}

CQuarantineProcessingDlg::~CQuarantineProcessingDlg() {
  ReleaseJob();
  delete m_pJob;  // a job that never started
}

void CQuarantineProcessingDlg::SetJob(CQuarantineThread* job) {
  delete m_pJob;
  m_pJob = job;
}

BOOL CQuarantineProcessingDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_nMode == kRestore) SetWindowText(AfxLoadString(IDS_RESTORE_CAPTION).c_str());
  m_animation.SubclassDlgItem(IDC_QUARANTINE_ANIMATION, this);
  m_progress.SubclassDlgItem(IDC_QUARANTINE_BAR, this);
  m_animation.SetColorKey(kAnimationColorKey);
  std::string picture = Env::Default()->ProgramFolder() + "GIF\\quarantine.gif";
  m_animation.Load(picture.c_str());
  m_animation.Start();

  if (m_pJob == nullptr) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  m_link = m_pJob->Link();
  m_link->SetWindows(GetDlgItem(IDC_QUARANTINE_ITEM), GetDlgItem(IDC_QUARANTINE_COUNTER), m_progress.m_hWnd,
                     m_hWnd);
  BOOL started = m_nMode == kRestore ? m_pJob->StartRestore() : m_pJob->StartQuarantine();
  if (!started) {
    m_link.reset();
    m_animation.Stop();
    EndDialog(IDCANCEL);
    return TRUE;
  }
  m_pJob = nullptr;  // it deletes itself at the end of its run
  return TRUE;
}

void CQuarantineProcessingDlg::OnQuarantineDone() {
  if (m_bDone) return;
  // The job is at its end and waits for this notice to be handled. A
  // cancel it had no item left to stop for (the last original was deleted,
  // or the last module unregistered, before it came) ends the dialog as a
  // run that completed: every item is where the user asked it to be.
  bool whole = !m_bCancelled;
  if (m_link) {
    m_link->Cancel();
    m_failures = m_link->Failures();
    m_moved = m_link->Moved();
    whole = m_link->Whole();
  }
  m_bDone = true;
  m_animation.Stop();
  EndDialog(whole ? IDOK : IDCANCEL);
}

void CQuarantineProcessingDlg::OnCancel() {
  if (m_bDone || m_bCancelled) return;
  m_bCancelled = true;
  if (!m_link) {
    m_animation.Stop();
    EndDialog(IDCANCEL);
    return;
  }
  // The job ends its current item (a copy stops at its next chunk and
  // removes its partial file) and then ends by itself; the dialog stays
  // until it has, so that nothing the caller lists or deletes next is still
  // in the job's hands.
  m_link->Cancel();
  if (HWND cancel = GetDlgItem(IDC_QUARANTINE_CANCEL)) ::EnableWindow(cancel, FALSE);
}

void CQuarantineProcessingDlg::ReleaseJob() {
  if (!m_link) return;
  m_link->Release();
  m_link.reset();
}

BOOL CQuarantineProcessingDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_QUARANTINE_CANCEL && HIWORD(wParam) == BN_CLICKED) {
    OnCancel();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

LRESULT CQuarantineProcessingDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_QUARANTINE_DONE:
      OnQuarantineDone();
      return 0;
    case WM_DESTROY:
      // Whatever ends the dialog, a job still running sends nothing to its
      // windows from now on.
      m_animation.Stop();
      ReleaseJob();
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
