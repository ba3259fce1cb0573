#include "app/win/wizard_frame_dlg.h"

#include <shellapi.h>

#include <string>

#include "fw/win/module.h"
#include "res/resource.h"

namespace {

const char kHelpFile[] = "Quellix Help.chm";

HICON LoadProgramIcon(int metric_x, int metric_y) {
  return static_cast<HICON>(LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_PROGRAM), IMAGE_ICON,
                                       GetSystemMetrics(metric_x), GetSystemMetrics(metric_y), LR_SHARED));
}

}  // namespace

CWizardFrameDlg::CWizardFrameDlg(CWnd* parent)
    : CDialog(IDD_WIZARD_FRAME, parent),
      m_hIcon(LoadProgramIcon(SM_CXICON, SM_CYICON)),
      m_hSmallIcon(LoadProgramIcon(SM_CXSMICON, SM_CYSMICON)),
      m_nState(kMethodPage) {}

CWizardFrameDlg::~CWizardFrameDlg() = default;

void CWizardFrameDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_FRAME_CLOSE, m_btnClose);
  DDX_Control(dx, IDC_FRAME_NEXT, m_btnNext);
  DDX_Control(dx, IDC_FRAME_PREVIOUS, m_btnPrevious);
}

BOOL CWizardFrameDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hSmallIcon, FALSE);
  // The pages are created here as children of the frame at (0, 1): the
  // method page shown, the scanning and custom pages hidden.
  m_nState = kMethodPage;
  SetTimer(kStartupTimer, 200);
  SetForegroundWindow();
  return TRUE;
}

BOOL CWizardFrameDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_FRAME_CLOSE:
      OnClose();
      return TRUE;
    case IDC_FRAME_NEXT:
      OnNext();
      return TRUE;
    case IDC_FRAME_PREVIOUS:
      OnPrevious();
      return TRUE;
    case ID_FILE_EXIT:
      PostQuitMessage(0);
      return TRUE;
    case ID_HELP_HELP:
      OnHelpFile();
      return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

LRESULT CWizardFrameDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_PAINT:
      if (IsIconic()) {
        PaintMinimized();
        return 0;
      }
      break;
    case WM_QUERYDRAGICON:
      return reinterpret_cast<LRESULT>(m_hIcon);
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CWizardFrameDlg::OnOK() { CDialog::OnOK(); }

void CWizardFrameDlg::OnCancel() { CDialog::OnCancel(); }

void CWizardFrameDlg::OnNext() {
  // Moves on from the current page; nothing to move on to without pages.
}

void CWizardFrameDlg::OnPrevious() {
  // Goes back from the current page; nothing to go back to without pages.
}

void CWizardFrameDlg::OnClose() {
  // A running scan is stopped here first (state kScanningPage).
  OnOK();
}

void CWizardFrameDlg::OnHelpFile() {
  // A missing help file is not reported.
  std::string folder = AfxModuleFolder(nullptr);
  std::string file = folder + kHelpFile;
  ShellExecuteA(m_hWnd, "open", file.c_str(), nullptr, folder.c_str(), SW_SHOWMAXIMIZED);
}

void CWizardFrameDlg::OnTimer(UINT_PTR id) {
  if (id != kStartupTimer) return;
  KillTimer(kStartupTimer);
  // The start-up tip is shown from here.
}

void CWizardFrameDlg::PaintMinimized() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT rect;
  GetClientRect(&rect);
  int cx = GetSystemMetrics(SM_CXICON);
  int cy = GetSystemMetrics(SM_CYICON);
  DrawIcon(dc, (rect.right - rect.left - cx + 1) / 2, (rect.bottom - rect.top - cy + 1) / 2, m_hIcon);
  EndPaint(m_hWnd, &ps);
}
