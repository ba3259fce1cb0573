// Tips.DLL: ShowTips opens the tip of the day window, modal to the
// caller's active window. The show switch is 0 at the program's start-up
// (the day's tip) and 1 when the user asks (the tip after the last one).
#include <windows.h>

#include <string>

#include "fw/win/dialog.h"
#include "fw/win/module.h"
#include "res/tips_resource.h"
#include "tools/tips/tips.h"

namespace {

TipSequence g_sequence;  // kept while the library stays loaded

int DayOfYear() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  static const int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  bool leap = (now.wYear % 4 == 0 && now.wYear % 100 != 0) || now.wYear % 400 == 0;
  return kBefore[now.wMonth - 1] + now.wDay + (leap && now.wMonth > 2 ? 1 : 0);
}

class CTipsDlg : public CDialog {
 public:
  CTipsDlg(HWND owner, const std::string& app_name, size_t first)
      : CDialog(IDD_TIPS, owner), app_name_(app_name), tip_(first) {}

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    if (!app_name_.empty()) SetWindowText((AfxLoadString(IDS_TIPS_CAPTION) + app_name_).c_str());
    Show();
    return TRUE;
  }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == IDC_TIPS_NEXT) {
      tip_ = g_sequence.Next();
      Show();
      return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
  }

 private:
  void Show() {
    SetDlgItemText(IDC_TIPS_TEXT, AfxLoadString(IDS_TIP_FIRST + static_cast<UINT>(tip_ % TipCount())).c_str());
  }

  std::string app_name_;
  size_t tip_;
};

}  // namespace

extern "C" __declspec(dllexport) void ShowTips(const char* app_name, int show, int reserved) {
  (void)reserved;
  size_t first = show == 0 ? g_sequence.Start(DayOfYear()) : g_sequence.Next();
  // Modal to the caller's window, as the program's own dialogs are.
  CTipsDlg dialog(GetActiveWindow(), app_name ? app_name : "", first);
  dialog.DoModal();
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
