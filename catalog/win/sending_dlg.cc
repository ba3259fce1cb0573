/*
 * A modal dialog that keeps an animated bar moving while a worker thread posts the advice, and
 * ends with the code the worker reports. StartWorker hands the worker a shared CPostTarget built
 * on this window's handle; the worker's result comes back as a posted WM_SEND_ADVICE_DONE, which
 * WindowProc turns into EndDialog. The bar's look depends only on its own timer, never on the
 * worker. On WM_DESTROY the target is released, so a worker that finishes after the dialog is gone
 * has no window to report to.
 */
#include "catalog/win/sending_dlg.h"

#include <commctrl.h>

#include "base/win/program_settings.h"
#include "catalog/win/send_advice_thread.h"
#include "res/gallimo_resource.h"

namespace {

const COLORREF kGradientFrom = RGB(140, 150, 220);
const COLORREF kGradientTo = RGB(170, 200, 250);

// Linear blend per channel from a (part 0) to b (part equal to whole); for red, 140 + (170 - 140)
// * 50 / 100 gives 155 at the halfway point.
COLORREF Blend(COLORREF a, COLORREF b, int part, int whole) {
  auto mix = [&](int x, int y) { return x + (y - x) * part / whole; };
  return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

}  // namespace

// Must run after the control is subclassed (DoDataExchange), since the timer messages arrive
// through this class's WindowProc.
void CAnimatedProgress::Start() {
  SetRange32(kLower, kUpper);
  SetPos(kLower);
  SetTimer(kTimer, 55);
}

LRESULT CAnimatedProgress::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      // Timers with other ids go on to the base control.
      if (wParam != kTimer) break;
      // Steps of 4 from 600 reach 700 on the 26th tick and then wrap, so a full sweep takes about
      // 26 * 55 ms, roughly 1.4 s.
      SetPos(GetPos() >= kUpper ? kLower : GetPos() + 4);
      Invalidate(FALSE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(m_hWnd, &paint);
      Paint(dc);
      EndPaint(m_hWnd, &paint);
      return 0;
    }
    // Paint covers every pixel, so skipping the erase avoids a flash of background between ticks.
    case WM_ERASEBKGND:
      return 1;
    case WM_DESTROY:
      KillTimer(kTimer);
      break;
  }
  return CProgressCtrl::WindowProc(message, wParam, lParam);
}

void CAnimatedProgress::Paint(HDC dc) {
  RECT client;
  GetClientRect(&client);
  int width = client.right;
  if (width <= 0) return;
  // A wave of the two colours that moves one bar's width per run of the range.
  int shift = (GetPos() - kLower) * width / (kUpper - kLower);
  const int kBand = 4;
  for (int x = 0; x < width; x += kBand) {
    int phase = (x + width - shift) % width;
    // A triangle wave: part climbs from 0 to width/2 and back. With width 200 and shift 100, x = 0
    // has phase 100 and part 100, the full kGradientTo colour.
    int part = phase < width / 2 ? phase : width - phase;
    // The divisor is kept at 1 or more so that a one-pixel bar does not divide by zero.
    HBRUSH brush = CreateSolidBrush(Blend(kGradientFrom, kGradientTo, part, width / 2 > 0 ? width / 2 : 1));
    RECT band = {x, 0, x + kBand, client.bottom};
    FillRect(dc, &band, brush);
    DeleteObject(brush);
  }
}

CSendingDlg::CSendingDlg(HWND parent, const std::string& description, const std::string& from,
                         const std::string& subject, const std::string& message)
    : CBitmapDialog(IDD_SENDING, parent),
      m_strDescription(description),
      m_strFrom(from),
      m_strSubject(subject),
      m_strMessage(message),
      m_hToolTip(nullptr) {}

CSendingDlg::~CSendingDlg() = default;

void CSendingDlg::DoDataExchange(CDataExchange* dx) {
  CBitmapDialog::DoDataExchange(dx);
  // Binds the dialog's progress control to m_progress, so CAnimatedProgress::WindowProc sees its
  // timer and paint messages.
  DDX_Control(dx, IDC_SENDING_PROGRESS, m_progress);
}

BOOL CSendingDlg::OnInitDialog() {
  CBitmapDialog::OnInitDialog();
  // The fonts are members because a control given a font by WM_SETFONT does not own it; they must
  // outlive the controls.
  m_fontTitle.CreateFont(30, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_ROMAN, "Times New Roman");
  m_fontDescription.CreateFont(18, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_ROMAN, "Times New Roman");
  m_fontFooter.CreateFont(10, 6, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_ROMAN, "Times New Roman");
  ::SendMessageA(GetDlgItem(IDC_SENDING_TITLE), WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(m_fontTitle)), FALSE);
  ::SendMessageA(GetDlgItem(IDC_SENDING_DESCRIPTION), WM_SETFONT,
                 reinterpret_cast<WPARAM>(static_cast<HFONT>(m_fontDescription)), FALSE);
  ::SendMessageA(GetDlgItem(IDC_SENDING_FOOTER), WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(m_fontFooter)),
                 FALSE);
  SetDlgItemText(IDC_SENDING_DESCRIPTION, m_strDescription.c_str());

  // The Cancel button is a small mark; its tool tip names it.
  m_hToolTip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr, nullptr, nullptr);
  if (m_hToolTip) {
    TOOLINFOA tool = {};
    tool.cbSize = TTTOOLINFOA_V1_SIZE;
    // TTF_IDISHWND makes uId the button's window handle; TTF_SUBCLASS lets the tool tip watch that
    // button's mouse messages itself.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = m_hWnd;
    tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(IDC_SENDING_CANCEL));
    tool.lpszText = const_cast<char*>("Cancel");
    ::SendMessageA(m_hToolTip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  }

  // The bar starts before the worker so that it is moving however soon the report arrives.
  m_progress.Start();
  StartWorker();
  SetBitmap(IDB_ADVICE_BACKGROUND);
  return TRUE;
}

void CSendingDlg::StartWorker() {
  m_target = std::make_shared<CPostTarget>(m_hWnd);
  CSendAdviceThread* worker =
      new CSendAdviceThread(m_target, ConfiguredMakerServer(), m_strFrom, m_strSubject, m_strMessage);
  worker->m_bAutoDelete = TRUE;
  // Created suspended so that a failure can still be cleaned up here. A failure is reported by a
  // posted message so that it ends the dialog through the same path as a real result.
  if (!worker->CreateThread(CREATE_SUSPENDED)) {
    delete worker;
    PostMessage(WM_SEND_ADVICE_DONE, kAdviceNotSent);
    return;
  }
  // From here the worker owns itself: it may outlive this window.
  worker->ResumeThread();
}

void CSendingDlg::OnCancel() { EndDialog(kAdviceCancelled); }

BOOL CSendingDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The Cancel mark has its own control id, so its click is routed to OnCancel here.
  if (LOWORD(wParam) == IDC_SENDING_CANCEL && HIWORD(wParam) == BN_CLICKED) {
    OnCancel();
    return TRUE;
  }
  return CBitmapDialog::OnCommand(wParam, lParam);
}

LRESULT CSendingDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SEND_ADVICE_DONE: {
      int code = static_cast<int>(wParam);
      // A moment for the bar's last step.
      Sleep(50);
      // Codes other than the three known ones are ignored, and the dialog stays open.
      if (code == kAdviceSent || code == kAdviceCancelled || code == kAdviceNotSent) EndDialog(code);
      return 0;
    }
    case WM_DESTROY:
      // From here on the worker's report is dropped.
      if (m_target) m_target->Release();
      if (m_hToolTip) ::DestroyWindow(m_hToolTip);
      m_hToolTip = nullptr;
      break;
  }
  return CBitmapDialog::WindowProc(message, wParam, lParam);
}
