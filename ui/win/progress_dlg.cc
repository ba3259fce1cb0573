/*
 * Creates and shows the modeless progress window on demand. It returns the progress bar's handle
 * so a worker can drive the bar with messages.
 */
#include "ui/win/progress_dlg.h"

#include "fw/win/module.h"
#include "res/resource.h"

CProgressDlg::CProgressDlg() : CDialog(IDD_PROGRESS, static_cast<CWnd*>(nullptr)) {}

CProgressDlg::~CProgressDlg() = default;

void CProgressDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_PROGRESS_BAR, m_progress);
  DDX_Control(dx, IDC_PROGRESS_TEXT, m_text);
  DDX_Control(dx, IDC_PROGRESS_ICON, m_icon);
}

BOOL CProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  HICON icon = static_cast<HICON>(
      LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_PROGRESS), IMAGE_ICON, 32, 32, LR_SHARED));
  if (icon) m_icon.SetIcon(icon);
  return TRUE;
}

HWND CProgressDlg::Show(const char* caption, const char* text, CWnd* parent) {
  // The window is created only once; later calls only change its texts and show it again.
  if (!m_hWnd) {
    // The owner is stored before Create, so the window is created as an owned window of `parent`.
    m_pParentWnd = parent;
    // A failed creation returns null, and no bar exists.
    if (!Create(IDD_PROGRESS, parent)) return nullptr;
  }
  SetWindowText(caption);
  m_text.SetWindowText(text);
  ShowWindow(SW_SHOW);
  // Paints at once, before the caller gets back to its message loop.
  UpdateWindow();
  return m_progress.m_hWnd;
}
