#include "update/win/update_dlg.h"

#include <utility>

#include "base/env.h"
#include "fw/win/module.h"
#include "res/messages.h"
#include "res/resource.h"
#include "update/win/update_thread.h"

CUpdateDlg::CUpdateDlg(std::string folder)
    : CDialog(IDD, static_cast<CWnd*>(nullptr)),
      m_pThread(nullptr),
      m_folder(std::move(folder)),
      m_bFinished(false) {}

CUpdateDlg::~CUpdateDlg() = default;

void CUpdateDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_UPDATE_PROGRESS, m_progress);
}

BOOL CUpdateDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_bFinished = false;
  std::string folder = m_folder.empty() ? Env::Default()->ProgramFolder() : m_folder;
  m_pLink = std::make_shared<UpdateLink>(m_hWnd, m_progress.m_hWnd);
  m_pThread = new CUpdateThread(m_pLink, folder);
  m_pThread->m_bAutoDelete = TRUE;
  if (!m_pThread->CreateThread()) {
    delete m_pThread;
    m_pThread = nullptr;
    OnDone(1, 2);
  }
  return TRUE;
}

BOOL CUpdateDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_UPDATE_CANCEL && HIWORD(wParam) == BN_CLICKED) {
    OnStop();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

LRESULT CUpdateDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_UPDATE_STATUS:
      OnStatus(reinterpret_cast<const char*>(wParam));
      break;
    case WM_UPDATE_DONE:
      OnDone(wParam, lParam);
      break;
    case WM_TIMER:
      if (wParam == kErrorTimer) {
        OnTimer(wParam);
        return 0;
      }
      break;
    case WM_DESTROY:
      // The worker may still run: from here on it reaches none of these
      // windows.
      if (m_pLink) m_pLink->Close();
      KillTimer(kErrorTimer);
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CUpdateDlg::Finish(int result) {
  if (m_bFinished) return;
  m_bFinished = true;
  EndDialog(result);
}

void CUpdateDlg::OnStop() {
  if (m_bFinished) return;
  // Until the worker begins to put the new database in place, a stop undoes
  // its download and nothing changes. From then on it is no longer stopped:
  // its end, a moment later, ends the dialog as usual.
  if (!m_pLink || m_pLink->RequestStop()) {
    Finish(IDCANCEL);
    return;
  }
  ::EnableWindow(GetDlgItem(IDC_UPDATE_CANCEL), FALSE);
}

void CUpdateDlg::OnCancel() { OnStop(); }

void CUpdateDlg::OnStatus(const char* text) {
  if (m_bFinished || !text) return;
  std::string copy = text;
  SetDlgItemText(IDC_UPDATE_STATUS, copy.c_str());
}

void CUpdateDlg::OnDone(WPARAM first, LPARAM second) {
  if (m_bFinished) return;
  if (first == static_cast<WPARAM>(second)) {
    // The database is loaded again only when its file changed.
    Finish(m_pLink && m_pLink->DatabaseChanged() ? IDOK : IDCANCEL);
    return;
  }
  SetDlgItemText(IDC_UPDATE_STATUS, AfxLoadString(IDS_UPDATE_ERROR).c_str());
  SetTimer(kErrorTimer, kErrorDelayMs);
}

void CUpdateDlg::OnTimer(UINT_PTR id) {
  KillTimer(id);
  Finish(IDCANCEL);
}
