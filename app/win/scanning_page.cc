#include "app/win/scanning_page.h"

#include <cstdio>
#include <memory>

#include "app/win/observer_thread.h"
#include "app/win/process_objects.h"
#include "app/win/scan_thread.h"
#include "base/env.h"
#include "fw/win/message_box.h"
#include "fw/win/module.h"
#include "res/messages.h"
#include "res/resource.h"
#include "scan/scan_lifetime.h"
#include "scan/scan_status.h"

namespace {

// The thirteen counters: control and the status field it shows.
struct CounterControl {
  int id;
  int32_t ScanStatus::*field;
  COLORREF colour;
};

constexpr COLORREF kTotalColour = RGB(0, 0, 255);
constexpr COLORREF kProcessedColour = RGB(0, 127, 0);
constexpr COLORREF kInfectedColour = RGB(127, 0, 0);

const CounterControl kCounters[] = {
    {IDC_SCAN_TOTAL_FOUND, &ScanStatus::totalFound, kTotalColour},
    {IDC_SCAN_TOTAL_IGNORED, &ScanStatus::totalIgnored, kTotalColour},
    {IDC_SCAN_TOTAL_SCANNED, &ScanStatus::totalScanned, kTotalColour},
    {IDC_SCAN_PROCESSES_PROCESSED, &ScanStatus::processesProcessed, kProcessedColour},
    {IDC_SCAN_PROCESSES_INFECTED, &ScanStatus::processesInfected, kInfectedColour},
    {IDC_SCAN_KEYS_PROCESSED, &ScanStatus::keysProcessed, kProcessedColour},
    {IDC_SCAN_KEYS_INFECTED, &ScanStatus::keysInfected, kInfectedColour},
    {IDC_SCAN_FOLDERS_PROCESSED, &ScanStatus::foldersProcessed, kProcessedColour},
    {IDC_SCAN_FOLDERS_INFECTED, &ScanStatus::foldersInfected, kInfectedColour},
    {IDC_SCAN_FILES_PROCESSED, &ScanStatus::filesProcessed, kProcessedColour},
    {IDC_SCAN_FILES_INFECTED, &ScanStatus::filesInfected, kInfectedColour},
    {IDC_SCAN_COOKIES_PROCESSED, &ScanStatus::cookiesProcessed, kProcessedColour},
    {IDC_SCAN_COOKIES_INFECTED, &ScanStatus::cookiesInfected, kInfectedColour},
};

const CounterControl* CounterById(int id) {
  for (const CounterControl& c : kCounters)
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace

CQuellixScanningGlg::CQuellixScanningGlg(CWnd* parent)
    : CPageDialog(IDD, parent), m_pObserver(nullptr), m_pEnv(Env::Default()) {}

CQuellixScanningGlg::~CQuellixScanningGlg() {
  // A scan still running when the page goes is stopped and waited for, so
  // no thread outlives the objects it uses.
  StopObserver();
  TheScanLifetime().Retire();
}

CScanThread* CQuellixScanningGlg::ScanThread() const {
  return static_cast<CScanThread*>(TheScanLifetime().worker());
}

BOOL CQuellixScanningGlg::OnInitDialog() {
  CPageDialog::OnInitDialog();
  m_btnStop.SubclassDlgItem(IDC_SCAN_STOP, this);
  for (const CounterControl& c : kCounters) SetDlgItemText(c.id, "0");
  return TRUE;
}

void CQuellixScanningGlg::StartScan() {
  // The observer lets go of an earlier scan thread before the lifetime
  // retires it; the found list is emptied only once that thread has ended.
  StopObserver();
  CScanThread* scan = new CScanThread(m_pEnv);
  if (TheScanLifetime().Start(std::unique_ptr<ScanWorker>(scan))) {
    m_pObserver = new CObserverThread(m_hWnd, scan);
    m_pObserver->CreateThread();
  }
  for (const CounterControl& c : kCounters) SetDlgItemText(c.id, "0");
  std::string starting = AfxLoadString(IDS_STARTING_SCAN);
  SetDlgItemText(IDC_SCAN_CURRENT_ITEM, starting.c_str());
  if (m_btnStop.m_hWnd != nullptr) m_btnStop.EnableWindow(TRUE);
}

void CQuellixScanningGlg::StopObserver() {
  if (m_pObserver == nullptr) return;
  // The observer deletes itself once its thread sees the stop; before that
  // it lets go of the scan thread, which the page may delete next.
  m_pObserver->m_bAutoDelete = TRUE;
  m_pObserver->Unwatch();
  m_pObserver->RequestStop();
  m_pObserver = nullptr;
}

void CQuellixScanningGlg::StopThreads() {
  StopObserver();
  // The scan thread finishes the item in hand and ends by itself; the page
  // lets go of it then, or the next start or the page's end retires it.
  TheScanLifetime().RequestStop();
}

void CQuellixScanningGlg::OnStop() {
  StopThreads();
  std::string total = GetDlgItemText(IDC_SCAN_TOTAL_FOUND);
  HWND frame = GetParent();
  if (frame != nullptr) ::SendMessageA(frame, WM_WIZ_ENABLE_NAV, 1, total != "0" ? 1 : 0);
  m_btnStop.EnableWindow(FALSE);
}

void CQuellixScanningGlg::EndScan() {
  StopThreads();
  CScanThread* scan = ScanThread();
  if (scan != nullptr && !scan->HasEnded() && scan->m_hThread != nullptr) {
    if (m_hWnd != nullptr) {
      // Shown while the frame waits for the thread to finish the item in hand.
      SetDlgItemText(IDC_SCAN_CURRENT_ITEM,
                     (AfxLoadString(IDS_CURRENT_ITEM) + AfxLoadString(IDS_STOPPING_SCAN)).c_str());
      m_btnStop.EnableWindow(FALSE);
    }
    // Messages are handled meanwhile, so the window is drawn and moved as
    // usual; a quit is handed on once the thread has ended.
    HANDLE thread = scan->m_hThread;
    bool quit = false;
    int quit_code = 0;
    while (!quit && MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
          quit = true;
          quit_code = static_cast<int>(msg.wParam);
          break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
    if (quit) {
      WaitForSingleObject(thread, INFINITE);
      PostQuitMessage(quit_code);
    }
  }
  TheScanLifetime().Retire();
}

LRESULT CQuellixScanningGlg::OnScanStatus(const ScanStatus& status) {
  // Status from an observer the page has already stopped comes too late.
  if (m_pObserver == nullptr) return 0;
  char text[16];
  for (const CounterControl& c : kCounters) {
    std::snprintf(text, sizeof(text), "%i", static_cast<int>(status.*(c.field)));
    if (GetDlgItemText(c.id) != text) SetDlgItemText(c.id, text);
  }
  if (!status.currentItem.empty())
    SetDlgItemText(IDC_SCAN_CURRENT_ITEM, (AfxLoadString(IDS_CURRENT_ITEM) + status.currentItem).c_str());
  if (status.state != kScanFinished) return 0;

  StopObserver();
  TheScanLifetime().Retire();
  HWND frame = GetParent();
  if (status.totalFound != 0) {
    // Posted: the frame replaces this page when it handles the message, so
    // the page must not be inside its own handler then.
    if (frame != nullptr) ::PostMessageA(frame, WM_WIZ_SHOW_RESULTS, 0, 0);
  } else {
    if (m_btnStop.m_hWnd != nullptr) m_btnStop.EnableWindow(FALSE);
    AfxMessageBox(IDS_NO_SPYWARE_FOUND, MB_ICONINFORMATION);
    if (frame != nullptr) ::EnableWindow(::GetDlgItem(frame, IDC_FRAME_PREVIOUS), TRUE);
  }
  return 0;
}

HBRUSH CQuellixScanningGlg::OnCtlColor(HDC dc, HWND control) {
  int id = ::GetDlgCtrlID(control);
  const CounterControl* counter = CounterById(id);
  COLORREF colour;
  if (counter != nullptr) {
    colour = counter->colour;
  } else {
    return nullptr;
  }
  SetTextColor(dc, colour);
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  return GetSysColorBrush(COLOR_BTNFACE);
}

BOOL CQuellixScanningGlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_SCAN_STOP && HIWORD(wParam) == BN_CLICKED) {
    OnStop();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

LRESULT CQuellixScanningGlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SCAN_STATUS:
      return OnScanStatus(*reinterpret_cast<const ScanStatus*>(wParam));
    case WM_CTLCOLORSTATIC: {
      HBRUSH brush = OnCtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
      if (brush != nullptr) return reinterpret_cast<LRESULT>(brush);
      break;
    }
    default:
      break;
  }
  return CPageDialog::WindowProc(message, wParam, lParam);
}
