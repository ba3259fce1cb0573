// The wizard frame in this process: its controls, menu and icons, and the
// ways its modal run ends.
#include <windows.h>
#include <tlhelp32.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/win/wizard_frame_dlg.h"
#include "gtest/gtest.h"
#include "res/resource.h"
#include "tests/gui/app_shell_util.h"
#include "tests/gui/gui_harness.h"

namespace {

constexpr DWORD kTimeout = 20000;

// Runs the frame modally on this thread while `drive` works it from
// another; returns DoModal's result. `drive` gets null if it never showed.
INT_PTR RunFrame(CWizardFrameDlg& frame, const std::function<void(HWND)>& drive) {
  std::thread driver([&] {
    HWND hwnd = gui::WaitForOwnWindow("Quellix Free", "#32770", kTimeout);
    drive(hwnd);
    // Not found (a wrong caption, say): end the run rather than hang.
    if (!hwnd && frame.m_hWnd) PostMessageA(frame.m_hWnd, WM_COMMAND, IDCANCEL, 0);
  });
  INT_PTR result = frame.DoModal();
  driver.join();
  return result;
}

struct MenuItem {
  UINT id;  // 0 for a separator
  std::string text;
};

std::vector<MenuItem> Items(HMENU menu) {
  std::vector<MenuItem> items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[128] = "";
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    UINT id = GetMenuItemID(menu, i);
    items.push_back({id == static_cast<UINT>(-1) ? 0 : id, text});
  }
  return items;
}

TEST(WizardFrame, StartsOnTheMethodStateWithItsButtonsMenuAndIcons) {
  shell_test::QuietFrame frame;
  bool shown = false, previous_enabled = true, next_enabled = false, close_enabled = false;
  bool big_icon = false, small_icon = false;
  std::vector<std::string> titles;
  std::vector<std::vector<MenuItem>> menus;
  INT_PTR result = RunFrame(frame, [&](HWND hwnd) {
    if (!hwnd) return;
    shown = true;
    previous_enabled = IsWindowEnabled(GetDlgItem(hwnd, IDC_FRAME_PREVIOUS));
    next_enabled = IsWindowEnabled(GetDlgItem(hwnd, IDC_FRAME_NEXT));
    close_enabled = IsWindowEnabled(GetDlgItem(hwnd, IDC_FRAME_CLOSE));
    big_icon = SendMessageA(hwnd, WM_GETICON, ICON_BIG, 0) != 0;
    small_icon = SendMessageA(hwnd, WM_GETICON, ICON_SMALL, 0) != 0;
    HMENU menu = GetMenu(hwnd);
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      char text[64] = "";
      GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
      titles.push_back(text);
      menus.push_back(Items(GetSubMenu(menu, i)));
    }
    gui::ClickButton(hwnd, IDC_FRAME_CLOSE);
  });
  ASSERT_TRUE(shown);
  EXPECT_FALSE(previous_enabled);
  EXPECT_TRUE(next_enabled);
  EXPECT_TRUE(close_enabled);
  EXPECT_TRUE(big_icon);
  EXPECT_TRUE(small_icon);
  EXPECT_EQ(frame.State(), CWizardFrameDlg::kMethodPage);
  EXPECT_EQ(result, IDOK);  // Close ends the frame as OK does
  EXPECT_EQ(frame.m_hWnd, nullptr);

  // The catalog library adds its menu at the end.
  ASSERT_EQ(titles, (std::vector<std::string>{"&File", "&Tools", "&Help", "&All Programs"}));
  auto same = [](const std::vector<MenuItem>& got, const std::vector<MenuItem>& want) {
    if (got.size() != want.size()) return false;
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i].id != want[i].id || got[i].text != want[i].text) return false;
    return true;
  };
  EXPECT_TRUE(same(menus[0], {{ID_FILE_CHECK_UPDATES, "&Check for updates"}, {ID_FILE_EXIT, "&Exit"}}));
  EXPECT_TRUE(same(menus[1], {{ID_TOOLS_IGNORE_LIST, "&Ignore List"}, {ID_TOOLS_QUARANTINE_LIST, "&Quarantine List"}}));
  EXPECT_TRUE(same(menus[2], {{ID_HELP_HELP, "H&elp"}, {ID_HELP_TIP_OF_THE_DAY, "&Tip of the day"}, {0, ""},
                              {ID_HELP_ABOUT, "&About"}}));
}

// Every way out of the frame, and what it leaves behind.
TEST(WizardFrame, EachWayOutEndsTheModalRun) {
  struct Case {
    const char* name;
    std::function<void(HWND)> act;
    INT_PTR result;
    int quit_code;  // -1: no quit message left behind
  };
  const Case cases[] = {
      {"Close button", [](HWND h) { gui::ClickButton(h, IDC_FRAME_CLOSE); }, IDOK, -1},
      {"Escape key",
       [](HWND h) {
         HWND focus = GetDlgItem(h, IDC_FRAME_NEXT);
         PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
       },
       IDCANCEL, -1},
      {"close box", [](HWND h) { PostMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0); }, IDCANCEL, -1},
      // Exit posts a quit: the modal loop ends and passes the quit on.
      {"File Exit", [](HWND h) { gui::ChooseMenuCommand(h, ID_FILE_EXIT); }, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shell_test::QuietFrame frame;
    bool shown = false;
    INT_PTR result = RunFrame(frame, [&](HWND hwnd) {
      shown = hwnd != nullptr;
      if (hwnd) c.act(hwnd);
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(gui::TakeQuitMessage(), c.quit_code);
  }
}

// The ids of the running processes whose executable has this name.
std::vector<DWORD> ProcessesNamed(const char* name) {
  std::vector<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (lstrcmpiA(entry.szExeFile, name) == 0) ids.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return ids;
}

void EndProcesses(const std::vector<DWORD>& ids) {
  for (DWORD id : ids) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    if (!process) continue;
    TerminateProcess(process, 0);
    WaitForSingleObject(process, kTimeout);
    CloseHandle(process);
  }
}

// Help opens "Quellix Help.chm" of the program folder in the system's help
// viewer; without the file it shows nothing at all.
TEST(WizardFrame, HelpOpensItsFileOrShowsNothing) {
  const std::string help_file = gui::BinFolder() + "Quellix Help.chm";
  const std::string hidden = help_file + ".hidden";
  for (bool present : {true, false}) {
    SCOPED_TRACE(present ? "with the help file" : "without it");
    ASSERT_NE(GetFileAttributesA(help_file.c_str()), INVALID_FILE_ATTRIBUTES)
        << "the build puts the help file into the program folder";
    if (!present) {
      ASSERT_TRUE(MoveFileA(help_file.c_str(), hidden.c_str()));
    }
    EndProcesses(ProcessesNamed("hh.exe"));
    shell_test::QuietFrame frame;
    HWND other = nullptr;
    bool still_enabled = false;
    std::vector<DWORD> viewers;
    INT_PTR result = RunFrame(frame, [&](HWND hwnd) {
      if (!hwnd) return;
      // Sent, so that the command has been handled when the send returns: a
      // shell open of a missing file has failed by then and started nothing.
      // An error box would hold the send; the search below finds it.
      DWORD_PTR answer = 0;
      SendMessageTimeoutA(hwnd, WM_COMMAND, MAKEWPARAM(ID_HELP_HELP, 0), 0, SMTO_NORMAL, kTimeout, &answer);
      // The viewer, once started, may take a while to show in the list.
      if (present) {
        gui::WaitUntil([&] { return !(viewers = ProcessesNamed("hh.exe")).empty(); }, kTimeout);
      } else {
        viewers = ProcessesNamed("hh.exe");
      }
      // Any new window of this process would be an error box.
      HWND found = gui::WaitForOwnWindow("", "#32770", 0);
      if (found != hwnd) other = found;
      still_enabled = IsWindowEnabled(hwnd);
      gui::ClickButton(hwnd, IDC_FRAME_CLOSE);
    });
    // The viewer would otherwise outlive the test run.
    EndProcesses(viewers);
    if (!present) MoveFileA(hidden.c_str(), help_file.c_str());
    EXPECT_EQ(!viewers.empty(), present);
    EXPECT_EQ(other, nullptr);
    EXPECT_TRUE(still_enabled);
    EXPECT_EQ(result, IDOK);
  }
}

TEST(WizardFrame, ItsOwnerIsDisabledWhileItRuns) {
  HWND owner_hwnd = CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(owner_hwnd, nullptr);
  CWnd owner;
  ASSERT_TRUE(owner.Attach(owner_hwnd));
  shell_test::QuietFrame frame;
  frame.m_pParentWnd = &owner;
  bool disabled_meanwhile = false;
  HWND frame_owner = nullptr;
  RunFrame(frame, [&](HWND hwnd) {
    if (!hwnd) return;
    disabled_meanwhile = !IsWindowEnabled(owner_hwnd);
    frame_owner = GetWindow(hwnd, GW_OWNER);
    gui::ClickButton(hwnd, IDC_FRAME_CLOSE);
  });
  EXPECT_TRUE(disabled_meanwhile);
  EXPECT_EQ(frame_owner, owner_hwnd);
  EXPECT_TRUE(IsWindowEnabled(owner_hwnd));
  owner.DestroyWindow();
}

}  // namespace
