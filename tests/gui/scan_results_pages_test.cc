// The scanning page with real scans of a scratch folder and of this
// process, the results page over a found list, and the threat information
// dialog, each in a host window that stands where the wizard frame would.
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/win/process_objects.h"
#include "app/win/results_page.h"
#include "app/win/scan_thread.h"
#include "app/win/scanning_page.h"
#include "base/text.h"
#include "db/threat_database.h"
#include "gtest/gtest.h"
#include "remedy/log_file.h"
#include "res/messages.h"
#include "res/resource.h"
#include "scan/scan_options.h"
#include "tests/engine/scan_test_util.h"
#include "tests/gui/gui_harness.h"
#include "vault/ignore_list.h"

namespace {

constexpr DWORD kTimeout = 30000;

// A top-level window with the frame's Previous and Next buttons (both
// disabled) that keeps the wizard messages its child page sends it.
class HostWindow {
 public:
  struct Message {
    UINT id;
    WPARAM wParam;
    LPARAM lParam;
  };

  HostWindow() {
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = &HostWindow::Proc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
      wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
      wc.lpszClassName = "QxPageHost";
      RegisterClassA(&wc);
      registered = true;
    }
    hwnd = CreateWindowExA(0, "QxPageHost", "Quellix Free", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 40, 40, 560,
                           460, nullptr, nullptr, GetModuleHandleA(nullptr), this);
    previous = CreateWindowExA(0, "Button", "<< &Previous", WS_CHILD | WS_VISIBLE | WS_DISABLED, 230, 390, 90, 24,
                               hwnd, reinterpret_cast<HMENU>(IDC_FRAME_PREVIOUS), nullptr, nullptr);
    next = CreateWindowExA(0, "Button", "&Next >>", WS_CHILD | WS_VISIBLE | WS_DISABLED, 320, 390, 90, 24, hwnd,
                           reinterpret_cast<HMENU>(IDC_FRAME_NEXT), nullptr, nullptr);
    ShowWindow(hwnd, SW_SHOW);
  }
  ~HostWindow() { DestroyWindow(hwnd); }

  // Pumps messages until pred holds or the time-out passes.
  bool PumpUntil(const std::function<bool()>& pred, DWORD timeout = kTimeout) { return gui::PumpUntil(pred, timeout); }
  bool Got(UINT id) const {
    for (const Message& m : messages)
      if (m.id == id) return true;
    return false;
  }

  HWND hwnd = nullptr;
  HWND previous = nullptr;
  HWND next = nullptr;
  std::vector<Message> messages;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
    }
    auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self != nullptr && (message == WM_WIZ_SHOW_RESULTS || message == WM_WIZ_ENABLE_NAV)) {
      self->messages.push_back({message, wParam, lParam});
      return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
};

std::string Text(HWND dialog, int id) { return gui::WindowText(GetDlgItem(dialog, id)); }

// The threat database, options and found list of this process, set for
// one test and emptied after it.
class ScanFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    TheThreatDatabase().Clear();
    TheScanOptions().Clear();
    TheFoundList().clear();
  }
  void TearDown() override {
    TheScanOptions().Clear();
    TheFoundList().clear();
    TheThreatDatabase().Clear();
  }
};

using ScanningPage = ScanFixture;

TEST_F(ScanningPage, ScanWithFindingsCountsAndAsksForTheResults) {
  scantest::ScratchFolder scratch;
  scratch.Folder("app");
  scratch.File("app\\evil.exe", "evil");
  scratch.File("app\\readme.txt", "harmless");
  scratch.File("notes.txt", "harmless");
  scantest::DbBuilder db;
  int evil = db.Threat("Evil Adware");
  db.Item(kSectionB, "app\\evil.exe", evil);
  ASSERT_TRUE(db.Load(&TheThreatDatabase()));
  TheScanOptions().folders.push_back(scratch.root());

  gui::BoxRecorder boxes;
  HostWindow host;
  CQuellixScanningGlg page;
  ASSERT_TRUE(page.Create(CQuellixScanningGlg::IDD, host.hwnd));
  page.ShowWindow(SW_SHOW);
  TheFoundList().push_back(FoundItem{4, "left over from an earlier scan", nullptr});
  page.StartScan();
  EXPECT_TRUE(TheFoundList().empty());  // emptied before the scan thread starts
  EXPECT_EQ("Current item: Starting Scan, Please Wait...", Text(page.m_hWnd, IDC_SCAN_CURRENT_ITEM));
  EXPECT_EQ("0", Text(page.m_hWnd, IDC_SCAN_FILES_PROCESSED));

  ASSERT_TRUE(host.PumpUntil([&] { return host.Got(WM_WIZ_SHOW_RESULTS); }));
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(nullptr, page.ScanThread());  // deleted at the end of the scan
  ASSERT_EQ(1u, TheFoundList().size());
  EXPECT_EQ(scratch.Path("app\\evil.exe"), TheFoundList()[0].path);
  EXPECT_EQ("1", Text(page.m_hWnd, IDC_SCAN_TOTAL_FOUND));
  EXPECT_EQ("1", Text(page.m_hWnd, IDC_SCAN_FILES_INFECTED));
  EXPECT_EQ("3", Text(page.m_hWnd, IDC_SCAN_FILES_PROCESSED));
  EXPECT_EQ("1", Text(page.m_hWnd, IDC_SCAN_FOLDERS_PROCESSED));
  EXPECT_EQ("0", Text(page.m_hWnd, IDC_SCAN_TOTAL_IGNORED));
  // Every entry of both folders, the dot entries included.
  EXPECT_EQ("8", Text(page.m_hWnd, IDC_SCAN_TOTAL_SCANNED));
  EXPECT_EQ(0u, Text(page.m_hWnd, IDC_SCAN_CURRENT_ITEM).find("Current item: " + scratch.root()));
  gui::SaveScreenshot(host.hwnd, gui::ScreenshotFolder() + "scanning_page.bmp");
  page.DestroyWindow();
}

TEST_F(ScanningPage, CleanScanSaysSoAndEnablesOnlyPrevious) {
  scantest::ScratchFolder scratch;
  scratch.File("a.txt", "a");
  scratch.File("b.txt", "b");
  scantest::DbBuilder db;
  int t = db.Threat("Elsewhere");
  db.Item(kSectionB, "nowhere\\gone.exe", t);
  ASSERT_TRUE(db.Load(&TheThreatDatabase()));
  TheScanOptions().folders.push_back(scratch.root());

  gui::BoxRecorder boxes;
  HostWindow host;
  CQuellixScanningGlg page;
  ASSERT_TRUE(page.Create(CQuellixScanningGlg::IDD, host.hwnd));
  page.ShowWindow(SW_SHOW);
  page.StartScan();
  ASSERT_TRUE(host.PumpUntil([&] { return !boxes.boxes.empty(); }));
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ("No spyware found on you PC. Please, press OK to close the program.", boxes.boxes[0].text);
  EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), boxes.boxes[0].type & MB_ICONMASK);
  // The same handler that showed the box has enabled Previous.
  EXPECT_TRUE(IsWindowEnabled(host.previous));
  EXPECT_FALSE(IsWindowEnabled(host.next));
  EXPECT_FALSE(host.Got(WM_WIZ_SHOW_RESULTS));
  EXPECT_EQ("2", Text(page.m_hWnd, IDC_SCAN_FILES_PROCESSED));
  EXPECT_EQ("0", Text(page.m_hWnd, IDC_SCAN_TOTAL_FOUND));
  EXPECT_TRUE(TheFoundList().empty());
  page.DestroyWindow();
}

// The file name of a path, upper-cased.
std::string UpperFileName(const std::string& path) { return UpperCase(path.substr(path.find_last_of('\\') + 1)); }

// The process scan is held in the checksum of a running program while Stop
// is pressed: with findings, once the page shows this test program's own
// process found and the scan has come to the next program the database
// names (a helper started for it); without, in the checksum of this program.
TEST_F(ScanningPage, StopEnablesNextOnlyWithFindings) {
  char exe_path[MAX_PATH];
  GetModuleFileNameA(nullptr, exe_path, MAX_PATH);
  const std::string exe_name = UpperFileName(exe_path);
  const std::string helper_name = "QXTEST_SLEEPER.EXE";
  gui::Process helper;
  ASSERT_TRUE(helper.Start(gui::BinFolder(), "qxtest_sleeper.exe"));

  for (bool with_findings : {true, false}) {
    SCOPED_TRACE(with_findings ? "with findings" : "without findings");
    TheThreatDatabase().Clear();
    TheFoundList().clear();
    scantest::DbBuilder db;
    int t = db.Threat("Test Program");
    if (with_findings) {
      db.Item(kSectionB, exe_name, t);
      db.Item(kSectionB, helper_name, t);
    } else {
      db.Item(kSectionB, "not-running.exe", t);
    }
    ASSERT_TRUE(db.Load(&TheThreatDatabase()));
    TheScanOptions().Clear();
    TheScanOptions().scanMemory = true;
    // Asked on the scan thread, the found list's only writer.
    scantest::HoldingEnv held([&](const std::string& path) {
      std::string name = UpperFileName(path);
      if (!with_findings) return name == exe_name;
      return !TheFoundList().empty() && (name == exe_name || name == helper_name);
    });

    gui::BoxRecorder boxes;
    HostWindow host;
    CQuellixScanningGlg page;
    page.SetScanEnv(&held);
    ASSERT_TRUE(page.Create(CQuellixScanningGlg::IDD, host.hwnd));
    page.ShowWindow(SW_SHOW);
    page.StartScan();
    ASSERT_TRUE(host.PumpUntil([&] { return held.WaitHeld(std::chrono::milliseconds(0)); }));
    if (with_findings) {
      ASSERT_TRUE(host.PumpUntil([&] { return Text(page.m_hWnd, IDC_SCAN_TOTAL_FOUND) == "1"; }));
    }
    SendMessageA(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_SCAN_STOP, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page.m_hWnd, IDC_SCAN_STOP)));
    ASSERT_EQ(1u, host.messages.size());
    EXPECT_EQ(static_cast<UINT>(WM_WIZ_ENABLE_NAV), host.messages[0].id);
    EXPECT_EQ(1u, host.messages[0].wParam);
    EXPECT_EQ(with_findings ? 1 : 0, host.messages[0].lParam);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page.m_hWnd, IDC_SCAN_STOP)));
    // The stopped scan finishes the program in hand, ends by itself, and no
    // status or message follows: all it ever sent has come once it has ended.
    CScanThread* scan = page.ScanThread();
    ASSERT_NE(nullptr, scan);
    held.Release();
    scan->WaitForEnd();
    EXPECT_TRUE(scan->StopRequested());
    gui::PumpPending();
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(1u, host.messages.size());
    EXPECT_EQ(with_findings ? 2u : 0u, TheFoundList().size());
    page.DestroyWindow();
  }
}

// The log folders below the program folder for one test: made when absent,
// or moved aside (absent) and put back afterwards.
class LogFolder {
 public:
  LogFolder(const char* which, bool present) : path_(LogFolderPath(which)) {
    std::string log = gui::BinFolder() + "Log";
    made_log_ = CreateDirectoryA(log.c_str(), nullptr) != 0;
    std::string bare = path_.substr(0, path_.size() - 1);
    aside_ = bare + ".aside";
    if (present) {
      made_ = CreateDirectoryA(bare.c_str(), nullptr) != 0;
      before_ = Files();
    } else {
      moved_ = MoveFileA(bare.c_str(), aside_.c_str()) != 0;
    }
  }
  ~LogFolder() {
    std::string bare = path_.substr(0, path_.size() - 1);
    for (const std::string& f : NewFiles()) DeleteFileA((path_ + f).c_str());
    if (made_) RemoveDirectoryA(bare.c_str());
    if (moved_) MoveFileA(aside_.c_str(), bare.c_str());
    if (made_log_) RemoveDirectoryA((gui::BinFolder() + "Log").c_str());
  }
  std::vector<std::string> NewFiles() const {
    std::vector<std::string> now = Files(), fresh;
    for (const std::string& f : now) {
      bool old = false;
      for (const std::string& b : before_) old = old || b == f;
      if (!old) fresh.push_back(f);
    }
    return fresh;
  }
  std::string Read(const std::string& name) const {
    std::string bytes;
    Env::Default()->ReadFileToString(path_ + name, &bytes);
    return bytes;
  }

 private:
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((path_ + "*.log").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return files;
    do files.push_back(data.cFileName);
    while (FindNextFileA(find, &data));
    FindClose(find);
    return files;
  }
  std::string path_, aside_;
  std::vector<std::string> before_;
  bool made_log_ = false, made_ = false, moved_ = false;
};

ThreatRecord MakeThreat(const std::string& name, int level, const std::string& description = "",
                        const std::string& url = "") {
  ThreatRecord t;
  t.name = name;
  t.level = level;
  t.description = description;
  t.url = url;
  return t;
}

class ResultsPage : public ScanFixture {
 protected:
  void SetUp() override {
    ScanFixture::SetUp();
    gui::LetWineDrawFrames();
    threats_.push_back(MakeThreat("Cookie Tracker", 0, "Follows you around."));
    threats_.push_back(MakeThreat("Hook Module", 1, "Watches the keyboard."));
    threats_.push_back(MakeThreat("Run Entry", 2, "Starts with Windows.", "http://example.com/run"));
    threats_.push_back(MakeThreat("Odd Level", 7, ""));
    threats_.push_back(MakeThreat("Folder Pest", 2, "Lives in a folder."));
    threats_.push_back(MakeThreat("Worker", 1, "A running program."));
    // Kinds 6, 1, 2, 3, 4, 5, 0 over six rows; the paths name nothing that
    // exists, so deleting them removes nothing of the system.
    FoundList& found = TheFoundList();
    found.push_back({6, "C:\\nowhere\\qxh9\\cookies\\user@tracker.txt", &threats_[0]});
    found.push_back({4, "C:\\nowhere\\qxh9\\hook.dat", &threats_[1]});
    found.push_back({2, "HKEY_CURRENT_USER\\Software\\QxH9NoSuchKey\\Run\\entry", &threats_[2]});
    found.push_back({4, "C:\\nowhere\\qxh9\\odd.bin", &threats_[3]});
    found.push_back({5, "C:\\nowhere\\qxh9\\pest", &threats_[4]});
    found.push_back({0, "qxh9-no-such-process.exe", &threats_[5]});
  }

  std::vector<ThreatRecord> threats_;
};

TEST_F(ResultsPage, RowsFollowTheFoundListAndTheScanLogIsWritten) {
  LogFolder found_logs(kFoundLogFolder, true);
  HostWindow host;
  CListOfSpywareFoundDlg page;
  ASSERT_TRUE(page.Create(CListOfSpywareFoundDlg::IDD, host.hwnd));
  page.ShowWindow(SW_SHOW);

  CListCtrl& list = page.List();
  struct Row {
    const char* name;
    const char* type;
    const char* danger;
  };
  const Row expected[] = {{"Cookie Tracker", "Cookie", "Low"},       {"Hook Module", "File", "Medium"},
                          {"Run Entry", "Registry Value", "High"},   {"Odd Level", "File", "Medium"},
                          {"Folder Pest", "Folder", "High"},         {"Worker", "Process", "Medium"}};
  ASSERT_EQ(6, list.GetItemCount());
  for (int r = 0; r < 6; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(expected[r].name, list.GetItemText(r, 0));
    EXPECT_EQ(expected[r].type, list.GetItemText(r, 1));
    EXPECT_EQ(expected[r].danger, list.GetItemText(r, 2));
    EXPECT_EQ(TheFoundList()[r].path, list.GetItemText(r, 3));
  }
  DWORD ex = list.GetExtendedStyle();
  EXPECT_EQ(static_cast<DWORD>(LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT),
            ex & (LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT));
  HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageA(list.m_hWnd, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
  ASSERT_NE(nullptr, images);
  EXPECT_EQ(6, ImageList_GetImageCount(images));
  LVITEMA item = {};
  item.mask = LVIF_IMAGE;
  item.iItem = 2;
  SendMessageA(list.m_hWnd, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(5, item.iImage);  // registry

  std::vector<std::string> logs = found_logs.NewFiles();
  ASSERT_EQ(1u, logs.size());
  std::string expected_log;
  for (int r = 0; r < 6; ++r)
    expected_log += std::string(expected[r].name) + "\r\n\t" + expected[r].type + "\r\n\t" +
                    TheFoundList()[r].path + "\r\n";
  EXPECT_EQ(expected_log, found_logs.Read(logs[0]));

  list.SetCheck(1, TRUE);
  list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  gui::PaintNow(host.hwnd);
  gui::SaveScreenshot(host.hwnd, gui::ScreenshotFolder() + "results_page.bmp");

  // A second page over the same list writes a second log of its own.
  CListOfSpywareFoundDlg again;
  ASSERT_TRUE(again.Create(CListOfSpywareFoundDlg::IDD, host.hwnd));
  EXPECT_EQ(2u, found_logs.NewFiles().size());
  again.DestroyWindow();
  page.DestroyWindow();
}

TEST_F(ResultsPage, NoRowsWithoutTheScanLogFolder) {
  LogFolder found_logs(kFoundLogFolder, false);
  HostWindow host;
  CListOfSpywareFoundDlg page;
  ASSERT_TRUE(page.Create(CListOfSpywareFoundDlg::IDD, host.hwnd));
  EXPECT_EQ(0, page.List().GetItemCount());
  HWND header = reinterpret_cast<HWND>(SendMessageA(page.List().m_hWnd, LVM_GETHEADER, 0, 0));
  EXPECT_EQ(4, static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)));
  page.DestroyWindow();
}

// Runs `press` on this thread while another thread waits for the "Spyware
// Info" dialog, reads it and closes it. Returns the texts of name, danger,
// description and URL, or nothing when no dialog came. The dialog is modal:
// it comes while `press` runs or not at all.
struct InfoSeen {
  bool shown = false;
  std::string name, danger, description, url;
  bool url_visible = true, url_label_visible = true;
};

InfoSeen PressAndReadInfo(const std::function<void()>& press, const std::string& shot = "") {
  InfoSeen seen;
  std::atomic<bool> pressed{false};
  std::thread reader([&] {
    HWND dlg = nullptr;
    gui::WaitUntil(
        [&] { return pressed.load() || (dlg = gui::WaitForOwnWindow("Spyware Info", "#32770", 0)) != nullptr; },
        kTimeout);
    if (dlg == nullptr) return;
    seen.shown = true;
    seen.name = Text(dlg, IDC_INFO_NAME);
    seen.danger = Text(dlg, IDC_INFO_DANGER);
    seen.description = Text(dlg, IDC_INFO_DESCRIPTION);
    seen.url = Text(dlg, IDC_INFO_URL);
    seen.url_visible = IsWindowVisible(GetDlgItem(dlg, IDC_INFO_URL)) != 0;
    seen.url_label_visible = IsWindowVisible(GetDlgItem(dlg, IDC_INFO_URL_LABEL)) != 0;
    if (!shot.empty()) {
      gui::PaintNow(dlg);
      gui::SaveScreenshot(dlg, shot);
    }
    gui::ClickButton(dlg, IDC_INFO_CLOSE);
  });
  press();
  pressed.store(true);
  reader.join();
  return seen;
}

TEST_F(ResultsPage, ShowInfoFollowsTheRowsFindingAfterDeletionsAndNeverShowsTheUrl) {
  LogFolder found_logs(kFoundLogFolder, true);
  LogFolder removal_logs(kRemoveLogFolder, true);
  gui::BoxRecorder boxes;
  HostWindow host;
  CListOfSpywareFoundDlg page;
  ASSERT_TRUE(page.Create(CListOfSpywareFoundDlg::IDD, host.hwnd));
  page.ShowWindow(SW_SHOW);
  CListCtrl& list = page.List();
  ASSERT_EQ(6, list.GetItemCount());

  // Rows 2 and 4 (counting from 1) are deleted; their files do not exist,
  // so they count as deleted.
  list.SetCheck(1, TRUE);
  list.SetCheck(3, TRUE);
  SendMessageA(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_RESULTS_DELETE, BN_CLICKED), 0);
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ("All selected items are successfully deleted", boxes.boxes[0].text);
  ASSERT_EQ(4, list.GetItemCount());
  EXPECT_EQ("Run Entry", list.GetItemText(1, 0));
  std::vector<std::string> removal = removal_logs.NewFiles();
  ASSERT_EQ(1u, removal.size());
  EXPECT_EQ("C:\\nowhere\\qxh9\\hook.dat=File\r\nC:\\nowhere\\qxh9\\odd.bin=File\r\n",
            removal_logs.Read(removal[0]));
  EXPECT_EQ(6u, TheFoundList().size());  // the found list itself stays

  // Show Info on the row now in position 2: the finding filled into 3.
  list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  InfoSeen seen = PressAndReadInfo(
      [&] { SendMessageA(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_RESULTS_SHOW_INFO, BN_CLICKED), 0); },
      gui::ScreenshotFolder() + "spyware_info.bmp");
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ("Run Entry", seen.name);
  EXPECT_EQ("High", seen.danger);
  EXPECT_EQ("Starts with Windows.", seen.description);
  EXPECT_EQ("", seen.url);  // the threat has one, the dialog never shows it
  EXPECT_FALSE(seen.url_visible);
  EXPECT_FALSE(seen.url_label_visible);

  // A double-click on a row opens its finding; on the empty area under the
  // last row nothing opens.
  RECT row_rect = {LVIR_BOUNDS};
  SendMessageA(list.m_hWnd, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row_rect));
  LPARAM on_row = MAKELPARAM(row_rect.left + 60, (row_rect.top + row_rect.bottom) / 2);
  seen = PressAndReadInfo([&] { SendMessageA(list.m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, on_row); });
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ("Folder Pest", seen.name);
  RECT client;
  GetClientRect(list.m_hWnd, &client);
  LPARAM below = MAKELPARAM(60, client.bottom - 4);
  seen = PressAndReadInfo([&] { SendMessageA(list.m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, below); });
  EXPECT_FALSE(seen.shown);

  // Nothing selected: Show Info does nothing.
  list.SetItemState(-1, 0, LVIS_SELECTED);
  seen = PressAndReadInfo(
      [&] { SendMessageA(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_RESULTS_SHOW_INFO, BN_CLICKED), 0); });
  EXPECT_FALSE(seen.shown);
  page.DestroyWindow();
}

TEST_F(ResultsPage, CommandsWithNothingCheckedSayNoItemsAreSelected) {
  LogFolder found_logs(kFoundLogFolder, true);
  LogFolder removal_logs(kRemoveLogFolder, true);
  gui::BoxRecorder boxes;
  HostWindow host;
  CListOfSpywareFoundDlg page;
  ASSERT_TRUE(page.Create(CListOfSpywareFoundDlg::IDD, host.hwnd));
  for (int id : {IDC_RESULTS_DELETE, IDC_RESULTS_IGNORE, IDC_RESULTS_QUARANTINE}) {
    SCOPED_TRACE(id);
    boxes.boxes.clear();
    SendMessageA(page.m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("No items are selected", boxes.boxes[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONSTOP), boxes.boxes[0].type & MB_ICONMASK);
  }
  EXPECT_EQ(6, page.List().GetItemCount());
  // Delete still leaves an empty removal log.
  std::vector<std::string> removal = removal_logs.NewFiles();
  ASSERT_EQ(1u, removal.size());
  EXPECT_EQ("", removal_logs.Read(removal[0]));
  page.DestroyWindow();
}

TEST_F(ResultsPage, IgnoreAddsTheCheckedFindingsAndSavesTheList) {
  LogFolder found_logs(kFoundLogFolder, true);
  // The program's ignore list file, kept aside for the test.
  std::string file = TheIgnoreList().file();
  std::string aside = file + ".h9aside";
  bool had_file = MoveFileA(file.c_str(), aside.c_str()) != 0;
  TheIgnoreList().load();

  {
    gui::BoxRecorder boxes;
    HostWindow host;
    CListOfSpywareFoundDlg page;
    ASSERT_TRUE(page.Create(CListOfSpywareFoundDlg::IDD, host.hwnd));
    page.List().SetCheck(0, TRUE);
    page.List().SetCheck(2, TRUE);
    SendMessageA(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_RESULTS_IGNORE, BN_CLICKED), 0);
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("All selected items are successfully added to the Ignore list", boxes.boxes[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), boxes.boxes[0].type & MB_ICONMASK);
    EXPECT_EQ(6, page.List().GetItemCount());  // rows stay
    page.DestroyWindow();
  }
  CIgnoreList reread;
  reread.load();
  EXPECT_EQ(2u, reread.size());
  EXPECT_TRUE(reread.isIgnored(TheFoundList()[0].path));
  EXPECT_TRUE(reread.isIgnored(TheFoundList()[2].path));
  EXPECT_FALSE(reread.isIgnored(TheFoundList()[1].path));

  DeleteFileA(file.c_str());
  if (had_file) MoveFileA(aside.c_str(), file.c_str());
  TheIgnoreList().load();
}

}  // namespace
