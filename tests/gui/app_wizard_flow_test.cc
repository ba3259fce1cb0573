// The wizard frame's page flow in this process: Next, Previous and Close
// in each state, the pages they show, the buttons they leave enabled, and
// the database load that holds Next back.
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/win/process_objects.h"
#include "app/win/scan_thread.h"
#include "base/text.h"
#include "gtest/gtest.h"
#include "res/messages.h"
#include "res/resource.h"
#include "scan/scan_options.h"
#include "tests/engine/scan_test_util.h"
#include "tests/gui/app_shell_util.h"
#include "tests/gui/gui_harness.h"

namespace {

using shell_test::QuietFrame;
using shell_test::SendClick;

constexpr DWORD kTimeout = 20000;

INT_PTR RunFrame(CWizardFrameDlg& frame, const std::function<void(HWND)>& drive) {
  std::thread driver([&] {
    HWND hwnd = gui::WaitForOwnWindow("Quellix Free", "#32770", kTimeout);
    if (hwnd) drive(hwnd);
    if (frame.m_hWnd) PostMessageA(frame.m_hWnd, WM_COMMAND, IDCANCEL, 0);
  });
  INT_PTR result = frame.DoModal();
  driver.join();
  return result;
}

bool Shown(const CWnd& page) { return page.m_hWnd && IsWindowVisible(page.m_hWnd); }

enum Page { kMethod, kCustom, kScanning, kResults };

const char* PageName(Page p) {
  static const char* names[] = {"method", "custom", "scanning", "results"};
  return names[p];
}

// The one page shown, or -1 when none or several are.
int ShownPage(CWizardFrameDlg& f) {
  bool shown[] = {Shown(f.MethodPage()), Shown(f.CustomPage()), Shown(f.ScanningPage()), Shown(f.ResultsPage())};
  int page = -1;
  for (int i = 0; i < 4; ++i) {
    if (!shown[i]) continue;
    if (page >= 0) return -1;
    page = i;
  }
  return page;
}

struct Step {
  const char* action;  // "next", "previous", "results", "nav"
  int32_t state;
  Page page;
  int next_enabled;      // -1: not checked (the scan may have ended)
  int previous_enabled;  // -1: not checked
};

std::string TempFolder() {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string folder = std::string(temp) + "qx_flow_scan";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

// Sets the custom page to a quick scan: Express roots, one empty folder.
void ChooseQuickCustomScan(HWND custom, const std::string& folder) {
  auto check = [&](int id, bool on) { SendDlgItemMessageA(custom, id, BM_SETCHECK, on ? BST_CHECKED : 0, 0); };
  check(IDC_CUSTOM_DEEP, false);
  check(IDC_CUSTOM_FAST, true);
  check(IDC_CUSTOM_COOKIES, false);
  check(IDC_CUSTOM_MEMORY, false);
  check(IDC_CUSTOM_ALL_DRIVES, false);
  check(IDC_CUSTOM_FOLDER, true);
  check(IDC_CUSTOM_DRIVES, false);
  SendClick(custom, IDC_CUSTOM_FOLDER);
  SetDlgItemTextA(custom, IDC_CUSTOM_FOLDER_EDIT, folder.c_str());
}

void Act(HWND frame, const std::string& action) {
  if (action == "next") SendClick(frame, IDC_FRAME_NEXT);
  else if (action == "previous") SendClick(frame, IDC_FRAME_PREVIOUS);
  else if (action == "results") SendMessageA(frame, WM_WIZ_SHOW_RESULTS, 0, 0);
  else if (action == "nav") SendMessageA(frame, WM_WIZ_ENABLE_NAV, 1, 1);
}

void Expect(CWizardFrameDlg& f, HWND frame, const Step& s) {
  SCOPED_TRACE(std::string("after ") + s.action + ", expecting the " + PageName(s.page) + " page");
  EXPECT_EQ(f.State(), s.state);
  EXPECT_EQ(ShownPage(f), static_cast<int>(s.page));
  if (s.next_enabled >= 0) {
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(frame, IDC_FRAME_NEXT)) != 0, s.next_enabled == 1);
  }
  if (s.previous_enabled >= 0) {
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(frame, IDC_FRAME_PREVIOUS)) != 0, s.previous_enabled == 1);
  }
}

TEST(WizardFlow, CustomRoundTripRemembersItsChoices) {
  gui::BoxRecorder boxes;  // "No spyware found" when a quick scan ends
  std::string folder = TempFolder();
  QuietFrame frame;
  const Step steps[] = {
      {"previous", 0, kMethod, 1, 0},  // Previous does nothing on the method page
      {"next", 3, kCustom, 1, 1},
      {"previous", 0, kMethod, 1, 0},
      {"next", 3, kCustom, 1, 1},
      {"next", 1, kScanning, 0, -1},
      {"results", 4, kResults, 0, 1},
      {"previous", 3, kCustom, 1, 1},  // Custom is remembered
      {"next", 1, kScanning, 0, -1},   // on a newly made scanning page
      {"next", 4, kResults, 0, 1},     // Next on the scanning page shows the results
      {"next", 4, kResults, 0, 1},     // and does nothing there
  };
  std::vector<std::string> shots;
  bool custom_kept = false;
  HWND first_scanning = nullptr, second_scanning = nullptr;
  INT_PTR result = RunFrame(frame, [&](HWND hwnd) {
    SendDlgItemMessageA(frame.MethodPage().m_hWnd, IDC_METHOD_EXPRESS, BM_SETCHECK, 0, 0);
    SendDlgItemMessageA(frame.MethodPage().m_hWnd, IDC_METHOD_CUSTOM, BM_SETCHECK, BST_CHECKED, 0);
    SendClick(frame.MethodPage().m_hWnd, IDC_METHOD_CUSTOM);
    EXPECT_EQ(frame.MethodPage().SelectedMethod(), 2);
    int index = 0;
    for (const Step& s : steps) {
      SCOPED_TRACE(index);
      if (index == 1) ChooseQuickCustomScan(frame.CustomPage().m_hWnd, folder);
      Act(hwnd, s.action);
      Expect(frame, hwnd, s);
      if (index == 4) first_scanning = frame.ScanningPage().m_hWnd;
      if (index == 5) {
        EXPECT_EQ(frame.ScanningPage().m_hWnd, nullptr);  // destroyed by the results
      }
      if (index == 6) {
        custom_kept = frame.CustomPage().GetDlgItemText(IDC_CUSTOM_FOLDER_EDIT) == folder &&
                      frame.CustomPage().IsDlgButtonChecked(IDC_CUSTOM_FOLDER) == BST_CHECKED;
        EXPECT_EQ(frame.ResultsPage().m_hWnd, nullptr);
      }
      if (index == 7) second_scanning = frame.ScanningPage().m_hWnd;
      ++index;
    }
    SendClick(hwnd, IDC_FRAME_CLOSE);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(custom_kept);
  EXPECT_NE(first_scanning, nullptr);
  EXPECT_NE(second_scanning, nullptr);
  // The scan took the custom page's choices.
  ASSERT_EQ(TheScanOptions().folders.size(), 1u);
  EXPECT_EQ(TheScanOptions().folders[0], folder);
  EXPECT_FALSE(TheScanOptions().scanCookies);
  RemoveDirectoryA(folder.c_str());
}

TEST(WizardFlow, ExpressGoesStraightToTheScanAndPreviousComesBack) {
  gui::BoxRecorder boxes;
  QuietFrame frame;
  const Step steps[] = {
      {"next", 1, kScanning, 0, 0},
      {"nav", 1, kScanning, 1, 1},  // as the scanning page does when stopped
      {"previous", 0, kMethod, 1, 0},
  };
  bool loading_page_hidden = false;
  INT_PTR result = RunFrame(frame, [&](HWND hwnd) {
    int index = 0;
    for (const Step& s : steps) {
      SCOPED_TRACE(index);
      Act(hwnd, s.action);
      Expect(frame, hwnd, s);
      if (index == 0) loading_page_hidden = frame.LoadingPage().m_hWnd && !IsWindowVisible(frame.LoadingPage().m_hWnd);
      ++index;
    }
    EXPECT_EQ(frame.ScanningPage().m_hWnd, nullptr);
    EXPECT_EQ(frame.LoadingPage().m_hWnd, nullptr);
    SendClick(hwnd, IDC_FRAME_CLOSE);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(loading_page_hidden);  // made, never seen
  EXPECT_TRUE(TheScanOptions().scanCookies);
  EXPECT_TRUE(TheScanOptions().scanMemory);
}

// Close ends the frame in every state; on the scanning page it stops the scan first.
TEST(WizardFlow, CloseEndsTheFrameInEveryState) {
  struct Case {
    const char* name;
    std::vector<std::string> before;
    int32_t state;
  };
  const Case cases[] = {
      {"method", {}, 0},
      {"custom", {"custom", "next"}, 3},
      {"scanning", {"next"}, 1},
      {"results", {"next", "results"}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gui::BoxRecorder boxes;
    QuietFrame frame;
    int32_t state = -1;
    INT_PTR result = RunFrame(frame, [&](HWND hwnd) {
      for (const std::string& a : c.before) {
        if (a == "custom") {
          SendDlgItemMessageA(frame.MethodPage().m_hWnd, IDC_METHOD_CUSTOM, BM_SETCHECK, BST_CHECKED, 0);
          SendClick(frame.MethodPage().m_hWnd, IDC_METHOD_CUSTOM);
        } else {
          Act(hwnd, a);
        }
      }
      state = frame.State();
      SendClick(hwnd, IDC_FRAME_CLOSE);
    });
    EXPECT_EQ(state, c.state);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(gui::TakeQuitMessage(), -1);
  }
}

TEST(WizardFlow, NextWaitsForTheDatabaseLoad) {
  gui::LetWineDrawFrames();
  gui::BoxRecorder boxes;
  g_startupLoad = true;
  QuietFrame frame;
  bool next_held = false, state_kept = false, loaded = false, next_enabled_after = false;
  bool progress_gone = false, method_shown = false;
  std::string progress_text;
  INT_PTR result = RunFrame(frame, [&](HWND hwnd) {
    next_held = !IsWindowEnabled(GetDlgItem(hwnd, IDC_FRAME_NEXT)) && frame.IsDatabaseLoading();
    HWND progress = gui::WaitForOwnWindow("Please wait...", "#32770", kTimeout);
    if (progress) {
      progress_text = gui::WindowText(GetDlgItem(progress, IDC_PROGRESS_TEXT));
      gui::PaintNow(progress);
      gui::SaveScreenshot(progress, gui::ScreenshotFolder() + "progress_dialog.bmp");
    }
    SendClick(hwnd, IDC_FRAME_NEXT);
    state_kept = frame.State() == 0;
    loaded = gui::WaitUntil([&] { return !frame.IsDatabaseLoading(); }, kTimeout);
    next_enabled_after = IsWindowEnabled(GetDlgItem(hwnd, IDC_FRAME_NEXT)) != 0;
    // The page as the user finds it: the progress dialog gone from over it.
    progress_gone = progress && gui::WaitForGone(progress, kTimeout);
    method_shown = ShownPage(frame) == kMethod;
    gui::PaintNow(hwnd);
    gui::SaveScreenshot(hwnd, gui::ScreenshotFolder() + "page_method.bmp");
    SendClick(hwnd, IDC_FRAME_CLOSE);
  });
  g_startupLoad = false;
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(next_held);
  EXPECT_TRUE(state_kept);
  EXPECT_TRUE(loaded);
  EXPECT_TRUE(next_enabled_after);
  EXPECT_TRUE(progress_gone);
  EXPECT_TRUE(method_shown);
  EXPECT_EQ(progress_text, "Preparing database...");
  EXPECT_TRUE(boxes.boxes.empty());
  // The demo database has threats beside the built-in heuristic one.
  EXPECT_GT(TheThreatDatabase().Threats().size(), 1u);
}

// "Check for updates" ends in a reload that empties the database: the menu
// offers it only where no scan reads the database and no results page
// points into it, and not while a load runs; the command is refused there
// too, however it arrives.
TEST(WizardFlow, CheckForUpdatesOnlyWhereNothingReadsTheDatabase) {
  struct Case {
    const char* name;
    std::vector<std::string> before;
    bool loading;
    bool offered;
  };
  const Case cases[] = {
      {"method", {}, false, true},
      {"custom", {"custom", "next"}, false, true},
      {"scanning", {"next"}, false, false},
      {"results", {"next", "results"}, false, false},
      {"loading", {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gui::BoxRecorder boxes;
    g_startupLoad = c.loading;
    QuietFrame frame;
    bool greyed = false, button_enabled = false, dialog_opened = false;
    RunFrame(frame, [&](HWND hwnd) {
      for (const std::string& a : c.before) {
        if (a == "custom") {
          SendDlgItemMessageA(frame.MethodPage().m_hWnd, IDC_METHOD_CUSTOM, BM_SETCHECK, BST_CHECKED, 0);
          SendClick(frame.MethodPage().m_hWnd, IDC_METHOD_CUSTOM);
        } else {
          Act(hwnd, a);
        }
      }
      HMENU file = GetSubMenu(GetMenu(hwnd), 0);
      SendMessageA(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
      greyed = (GetMenuState(file, ID_FILE_CHECK_UPDATES, MF_BYCOMMAND) & MF_GRAYED) != 0;
      button_enabled = IsWindowEnabled(GetDlgItem(frame.MethodPage().m_hWnd, IDC_METHOD_UPDATE)) != 0;
      if (!c.offered) {
        // Sent: a refused command returns at once, while the modal update
        // dialog would hold the send until the watcher closes it.
        std::atomic<bool> returned{false};
        std::thread watcher([&] {
          HWND dialog = nullptr;
          gui::WaitUntil(
              [&] {
                return returned.load() ||
                       (dialog = gui::WaitForOwnWindow("Quellix Web Update", "#32770", 0)) != nullptr;
              },
              kTimeout);
          dialog_opened = dialog != nullptr;
          if (dialog) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(ID_FILE_CHECK_UPDATES, 0), 0);
        returned.store(true);
        watcher.join();
      }
      // The load ends before the frame does.
      gui::WaitUntil([&] { return !frame.IsDatabaseLoading(); }, kTimeout);
      SendClick(hwnd, IDC_FRAME_CLOSE);
    });
    g_startupLoad = false;
    EXPECT_EQ(greyed, !c.offered);
    EXPECT_FALSE(dialog_opened);
    if (c.loading || c.name == std::string("method")) {
      EXPECT_EQ(button_enabled, !c.loading);
    }
  }
}

// Each page as the user sees it: the one page shown, its title, painted
// before the picture is taken.
TEST(WizardFlow, ScreenshotsOfThePages) {
  gui::LetWineDrawFrames();
  gui::BoxRecorder boxes;
  QuietFrame frame;
  struct Shot {
    Page page;
    std::string title;
  };
  std::vector<Shot> shots;
  RunFrame(frame, [&](HWND hwnd) {
    auto shoot = [&](const char* file) {
      int page = ShownPage(frame);
      HWND shown = page == kCustom     ? frame.CustomPage().m_hWnd
                   : page == kScanning ? frame.ScanningPage().m_hWnd
                   : page == kResults  ? frame.ResultsPage().m_hWnd
                                       : frame.MethodPage().m_hWnd;
      shots.push_back({static_cast<Page>(page), gui::WindowText(GetDlgItem(shown, IDC_PAGE_TITLE))});
      gui::PaintNow(hwnd);
      gui::SaveScreenshot(hwnd, gui::ScreenshotFolder() + file);
    };
    SendDlgItemMessageA(frame.MethodPage().m_hWnd, IDC_METHOD_CUSTOM, BM_SETCHECK, BST_CHECKED, 0);
    SendDlgItemMessageA(frame.MethodPage().m_hWnd, IDC_METHOD_EXPRESS, BM_SETCHECK, 0, 0);
    SendClick(frame.MethodPage().m_hWnd, IDC_METHOD_CUSTOM);
    Act(hwnd, "next");
    shoot("page_custom.bmp");
    std::string folder = TempFolder();
    ChooseQuickCustomScan(frame.CustomPage().m_hWnd, folder);
    Act(hwnd, "next");
    shoot("page_scanning.bmp");
    Act(hwnd, "results");
    shoot("page_results.bmp");
    SendClick(hwnd, IDC_FRAME_CLOSE);
  });
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(shots[0].page, kCustom);
  EXPECT_EQ(shots[0].title, "Custom Search Options");
  EXPECT_EQ(shots[1].page, kScanning);
  EXPECT_EQ(shots[1].title, "Scanning for Spyware/Adware");
  EXPECT_EQ(shots[2].page, kResults);
  EXPECT_EQ(shots[2].title, "List of Spyware Found");
}

}  // namespace

namespace {

// A copy of the sleeper helper under a name of its own, running.
class RunningProgramCopy {
 public:
  RunningProgramCopy() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    folder_ = std::string(temp) + "qx_held_program";
    CreateDirectoryA(folder_.c_str(), nullptr);
    std::string exe = folder_ + "\\" + kName;
    if (!CopyFileA((gui::BinFolder() + "qxtest_sleeper.exe").c_str(), exe.c_str(), FALSE)) return;
    started_ = process_.Start(folder_ + "\\", kName);
  }
  ~RunningProgramCopy() {
    process_.Kill();
    process_.WaitForExit(5000);
    DeleteFileA((folder_ + "\\" + kName).c_str());
    RemoveDirectoryA(folder_.c_str());
  }
  bool started() const { return started_; }
  const std::string& folder() const { return folder_; }

  static constexpr const char* kName = "qxheldprogram.exe";

 private:
  std::string folder_;
  gui::Process process_;
  bool started_ = false;
};

}  // namespace

// Stop, then Next at once, while the stopped scan thread is held by a test
// Env in the checksum of a running program: Next waits, the page saying the
// scan is stopping, until that thread has ended; the results page then
// reads the found list whole, the program in hand included.
TEST(WizardFlow, NextAfterStopWaitsForTheScanThreadToEnd) {
  RunningProgramCopy program;
  ASSERT_TRUE(program.started());
  TheThreatDatabase().Clear();
  scantest::DbBuilder db;
  int held_threat = db.Threat("Held Program");
  db.Item(kSectionB, RunningProgramCopy::kName, held_threat);
  ASSERT_TRUE(db.Load(&TheThreatDatabase()));
  scantest::HoldingEnv held([](const std::string& path) {
    return UpperCase(path.substr(path.find_last_of('\\') + 1)) == UpperCase(RunningProgramCopy::kName);
  });

  gui::BoxRecorder boxes;
  QuietFrame frame;
  frame.ScanningPage().SetScanEnv(&held);
  bool held_seen = false, stopping_shown = false, ended_when_shown = false;
  int32_t state_while_held = -1, state = -1;
  size_t found = 0;
  RunFrame(frame, [&](HWND hwnd) {
    SendDlgItemMessageA(frame.MethodPage().m_hWnd, IDC_METHOD_EXPRESS, BM_SETCHECK, 0, 0);
    SendDlgItemMessageA(frame.MethodPage().m_hWnd, IDC_METHOD_CUSTOM, BM_SETCHECK, BST_CHECKED, 0);
    SendClick(frame.MethodPage().m_hWnd, IDC_METHOD_CUSTOM);
    Act(hwnd, "next");
    HWND custom = frame.CustomPage().m_hWnd;
    ChooseQuickCustomScan(custom, program.folder());
    SendDlgItemMessageA(custom, IDC_CUSTOM_FAST, BM_SETCHECK, 0, 0);  // no registry
    SendDlgItemMessageA(custom, IDC_CUSTOM_MEMORY, BM_SETCHECK, BST_CHECKED, 0);
    Act(hwnd, "next");
    held_seen = held.WaitHeld();
    HWND scanning = frame.ScanningPage().m_hWnd;
    if (held_seen) {
      SendClick(scanning, IDC_SCAN_STOP);
      // Posted: Next waits on the frame's thread for the scan thread, which
      // only this thread can let go.
      PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDC_FRAME_NEXT, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDC_FRAME_NEXT)));
      stopping_shown = gui::WaitUntil(
          [&] {
            return gui::WindowText(GetDlgItem(scanning, IDC_SCAN_CURRENT_ITEM)) ==
                   "Current item: Stopping the scan, please wait...";
          },
          kTimeout);
      state_while_held = frame.State();
    }
    held.Release();
    gui::WaitUntil([&] { return frame.State() == 4; }, kTimeout);
    state = frame.State();
    ended_when_shown = frame.ScanningPage().ScanThread() == nullptr;
    found = TheFoundList().size();
    SendClick(hwnd, IDC_FRAME_CLOSE);
  });
  held.Release();
  EXPECT_TRUE(held_seen);
  EXPECT_TRUE(stopping_shown);
  EXPECT_EQ(state_while_held, 1);
  EXPECT_EQ(state, 4);
  EXPECT_TRUE(ended_when_shown);
  EXPECT_EQ(found, 1u);
  TheScanOptions().Clear();
  TheFoundList().clear();
  TheThreatDatabase().Clear();
}
