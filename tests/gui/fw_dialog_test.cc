// The framework's dialog and window classes on a modeless dialog: data
// exchange, message routing to the control objects, and the binding's end.
#include <windows.h>

#include <string>

#include "fw/win/controls.h"
#include "fw/win/dialog.h"
#include "fw/win/gdi.h"
#include "gtest/gtest.h"
#include "res/resource.h"

namespace {

constexpr int kCheck = 2001;
constexpr int kRadioFirst = 2002;  // three radio buttons, 2002 to 2004
constexpr int kAfterGroup = 2005;  // starts the next group

// The frame's template with a check box and a radio group added.
class ExchangeDialog : public CDialog {
 public:
  ExchangeDialog() : CDialog(IDD_WIZARD_FRAME) {}

  BOOL OnInitDialog() override {
    auto add = [this](const char* cls, const char* text, DWORD style, int id, int y) {
      CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, y, 120, 20, m_hWnd,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    };
    add("BUTTON", "check", BS_AUTOCHECKBOX | WS_TABSTOP, kCheck, 10);
    add("BUTTON", "one", BS_AUTORADIOBUTTON | WS_GROUP, kRadioFirst, 40);
    add("BUTTON", "two", BS_AUTORADIOBUTTON, kRadioFirst + 1, 60);
    add("BUTTON", "three", BS_AUTORADIOBUTTON, kRadioFirst + 2, 80);
    add("BUTTON", "other", BS_AUTORADIOBUTTON | WS_GROUP, kAfterGroup, 100);
    return CDialog::OnInitDialog();
  }

  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, IDC_FRAME_NEXT, next);
    DDX_Text(dx, IDC_FRAME_CLOSE, close_text);
    DDX_Check(dx, kCheck, check);
    DDX_Radio(dx, kRadioFirst, radio);
  }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    last_command = LOWORD(wParam);
    return CDialog::OnCommand(wParam, lParam);
  }

  void PostNcDestroy() override { ++nc_destroyed; }

  CButton next;
  std::string close_text = "Shut";
  int check = 1;
  int radio = 2;
  int last_command = 0;
  int nc_destroyed = 0;
};

TEST(FwDialog, DataExchangeMovesTextsChecksAndRadiosBothWays) {
  ExchangeDialog dialog;
  ASSERT_TRUE(dialog.Create(IDD_WIZARD_FRAME, static_cast<CWnd*>(nullptr)));
  // Into the controls, at initialisation.
  EXPECT_EQ(dialog.next.m_hWnd, dialog.GetDlgItem(IDC_FRAME_NEXT));
  EXPECT_EQ(dialog.GetDlgItemText(IDC_FRAME_CLOSE), "Shut");
  EXPECT_EQ(dialog.IsDlgButtonChecked(kCheck), BST_CHECKED);
  EXPECT_EQ(dialog.IsDlgButtonChecked(kRadioFirst + 2), BST_CHECKED);
  EXPECT_EQ(dialog.IsDlgButtonChecked(kAfterGroup), BST_UNCHECKED);

  // Back into the members.
  dialog.SetDlgItemText(IDC_FRAME_CLOSE, "Close it");
  dialog.CheckDlgButton(kCheck, BST_UNCHECKED);
  dialog.CheckDlgButton(kRadioFirst + 2, BST_UNCHECKED);
  dialog.CheckDlgButton(kRadioFirst, BST_CHECKED);
  dialog.CheckDlgButton(kAfterGroup, BST_CHECKED);  // another group: not counted
  ASSERT_TRUE(dialog.UpdateData(TRUE));
  EXPECT_EQ(dialog.close_text, "Close it");
  EXPECT_EQ(dialog.check, 0);
  EXPECT_EQ(dialog.radio, 0);

  dialog.CheckDlgButton(kRadioFirst, BST_UNCHECKED);
  ASSERT_TRUE(dialog.UpdateData(TRUE));
  EXPECT_EQ(dialog.radio, -1);  // none checked
  dialog.DestroyWindow();
}

TEST(FwDialog, ButtonClicksReachOnCommandAndDestroyingEndsTheBinding) {
  ExchangeDialog dialog;
  ASSERT_TRUE(dialog.Create(IDD_WIZARD_FRAME, static_cast<CWnd*>(nullptr)));
  HWND hwnd = dialog.m_hWnd;
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), &dialog);
  dialog.next.SendMessage(BM_CLICK);
  EXPECT_EQ(dialog.last_command, IDC_FRAME_NEXT);

  // A modeless dialog's OK hides it; the window stays.
  dialog.ShowWindow(SW_SHOW);
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_FALSE(IsWindowVisible(hwnd));

  EXPECT_TRUE(dialog.DestroyWindow());
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_EQ(dialog.next.m_hWnd, nullptr);  // its control went with it
  EXPECT_EQ(dialog.nc_destroyed, 1);
}

// A control that answers its parent's colour request itself.
class ColourStatic : public CStatic {
 public:
  bool OnChildNotify(UINT message, WPARAM, LPARAM, LRESULT* result) override {
    if (message != WM_CTLCOLORSTATIC) return false;
    ++asked;
    *result = reinterpret_cast<LRESULT>(brush.GetSafeHandle());
    return true;
  }
  CBrush brush{RGB(255, 255, 255)};
  int asked = 0;
};

TEST(FwDialog, ControlsAnswerTheirOwnColourRequests) {
  CDialog dialog(IDD_WIZARD_FRAME);
  ASSERT_TRUE(dialog.Create(IDD_WIZARD_FRAME, static_cast<CWnd*>(nullptr)));
  HWND line = dialog.GetDlgItem(IDC_FRAME_LINE);
  LONG_PTR own_procedure = GetWindowLongPtrA(line, GWLP_WNDPROC);
  {
    ColourStatic label;
    ASSERT_TRUE(label.SubclassDlgItem(IDC_FRAME_LINE, &dialog));
    HDC dc = GetDC(line);
    LRESULT brush = dialog.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(line));
    ReleaseDC(line, dc);
    EXPECT_EQ(brush, reinterpret_cast<LRESULT>(label.brush.GetSafeHandle()));
    EXPECT_EQ(label.asked, 1);
  }
  // The object is gone; the control works on with its own procedure and
  // the dialog answers for it again.
  EXPECT_EQ(CWnd::FromHandlePermanent(line), nullptr);
  EXPECT_EQ(GetWindowLongPtrA(line, GWLP_WNDPROC), own_procedure);
  HDC dc = GetDC(line);
  LRESULT brush = dialog.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(line));
  ReleaseDC(line, dc);
  EXPECT_NE(brush, 0);
  dialog.DestroyWindow();
}

}  // namespace
