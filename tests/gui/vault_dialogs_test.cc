// The ignore list dialog, the quarantine progress dialog and the quarantine
// list in this process, over real files, registry keys and the program
// folder's Quarantine folder; the results page's Quarantine command; the
// menu and method page commands that open the lists.
#include <windows.h>
#include <commctrl.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/win/process_objects.h"
#include "app/win/results_page.h"
#include "base/env.h"
#include "db/item_kind.h"
#include "db/threat_record.h"
#include "gtest/gtest.h"
#include "remedy/log_file.h"
#include "res/resource.h"
#include "tests/gui/app_shell_util.h"
#include "tests/gui/gui_harness.h"
#include "tests/win/remedy_test_util.h"
#include "vault/ignore_list.h"
#include "vault/quarantine_file.h"
#include "vault/quarantine_item.h"
#include "vault/win/ignore_list_dlg.h"
#include "vault/win/quarantined_items_list_dlg.h"

namespace {

using remedy_test::Exists;
using remedy_test::ReadBytes;
using remedy_test::ScratchFolder;
using remedy_test::WriteBytes;

constexpr DWORD kTimeout = 30000;
const char kTestKey[] = "Software\\QxVaultGuiTest";

// The program folder's Quarantine\ for one test: an existing one is moved
// aside and put back afterwards, so the test sees only its own files.
class QuarantineFolder {
 public:
  QuarantineFolder() : path_(CQuarantinedItemsListDlg::QuarantineFolder()) {
    bare_ = path_.substr(0, path_.size() - 1);
    aside_ = bare_ + ".aside" + std::to_string(GetCurrentProcessId());
    moved_ = MoveFileA(bare_.c_str(), aside_.c_str()) != 0;
    CreateDirectoryA(bare_.c_str(), nullptr);
  }
  ~QuarantineFolder() {
    remedy_test::DeleteTree(bare_);
    if (moved_) MoveFileA(aside_.c_str(), bare_.c_str());
  }
  const std::string& path() const { return path_; }
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((path_ + "*.dat").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return files;
    do files.push_back(path_ + data.cFileName);
    while (FindNextFileA(find, &data));
    FindClose(find);
    std::sort(files.begin(), files.end());
    return files;
  }
  // Writes a quarantine file of the layout; returns its path.
  std::string Plant(const std::string& name, int kind, const std::string& original, const std::string& payload) {
    QuarantineItem item;
    MakeQuarantineItem(kind, original, &item);
    WriteBytes(path_ + name, QuarantineFileImage(item, payload));
    return path_ + name;
  }

 private:
  std::string path_, bare_, aside_;
  bool moved_ = false;
};

// Log\Found\ made for the results page when missing, removed again.
class FoundLogFolder {
 public:
  FoundLogFolder() {
    std::string log = gui::BinFolder() + "Log";
    made_log_ = CreateDirectoryA(log.c_str(), nullptr) != 0;
    std::string found = LogFolderPath(kFoundLogFolder);
    found_ = found.substr(0, found.size() - 1);
    made_found_ = CreateDirectoryA(found_.c_str(), nullptr) != 0;
  }
  ~FoundLogFolder() {
    if (made_found_) remedy_test::DeleteTree(found_);
    if (made_log_) RemoveDirectoryA((gui::BinFolder() + "Log").c_str());
  }

 private:
  std::string found_;
  bool made_log_ = false, made_found_ = false;
};

// A plain top-level window standing where the wizard frame would hold the
// results page.
class PageHost {
 public:
  PageHost()
      : hwnd(CreateWindowExA(0, "Static", "Quellix Free", WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 40, 560, 420,
                             nullptr, nullptr, GetModuleHandleA(nullptr), nullptr)) {}
  ~PageHost() { DestroyWindow(hwnd); }
  HWND hwnd;
};

int ImageCount(HWND list) {
  HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageA(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
  return images ? ImageList_GetImageCount(images) : -1;
}

std::vector<std::vector<std::string>> Rows(CListCtrl& list, int columns) {
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < list.GetItemCount(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < columns; ++c) row.push_back(list.GetItemText(r, c));
    rows.push_back(row);
  }
  return rows;
}

void Select(CListCtrl& list, std::initializer_list<int> rows) {
  list.SetItemState(-1, 0, LVIS_SELECTED);
  for (int r : rows) list.SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
}

void Press(CWnd& dialog, int id) { SendMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

ThreatRecord Threat(const std::string& name, int level) {
  ThreatRecord t;
  t.name = name;
  t.level = level;
  t.description = name + " does harm.";
  t.url = "http://example.com/" + name;
  return t;
}

class VaultDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    gui::LetWineDrawFrames();
    TheFoundList().clear();
    SHDeleteKeyA(HKEY_CURRENT_USER, kTestKey);
  }
  void TearDown() override {
    TheFoundList().clear();
    SHDeleteKeyA(HKEY_CURRENT_USER, kTestKey);
  }
};

// The lists share one image list: a list closed before another opens must
// leave it alone, or the second results page of a run shows no icons.
TEST_F(VaultDialogs, EveryListKeepsItsIconsAfterAnotherClosed) {
  FoundLogFolder logs;
  ThreatRecord threat = Threat("Pest", 1);
  TheFoundList().push_back({4, "C:\\nowhere\\qxv\\pest.exe", &threat});
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    PageHost host;
    CListOfSpywareFoundDlg page;
    ASSERT_TRUE(page.Create(CListOfSpywareFoundDlg::IDD, host.hwnd));
    EXPECT_EQ(6, ImageCount(page.List().m_hWnd));
    EXPECT_NE(0u, page.List().GetStyle() & LVS_SHAREIMAGELISTS);
    page.DestroyWindow();
  }
  CIgnoreList empty(nullptr, testing::TempDir() + "qx_vault_gui_none.dat");
  CIgnoreListDlg ignore(empty);
  ASSERT_TRUE(ignore.Create(CIgnoreListDlg::IDD, static_cast<CWnd*>(nullptr)));
  EXPECT_EQ(6, ImageCount(ignore.List().m_hWnd));
  ignore.DestroyWindow();
  CQuarantinedItemsListDlg quarantine(TheThreatDatabase().PathVariables());
  ASSERT_TRUE(quarantine.Create(CQuarantinedItemsListDlg::IDD, static_cast<CWnd*>(nullptr)));
  EXPECT_EQ(6, ImageCount(quarantine.List().m_hWnd));
  quarantine.DestroyWindow();
  PageHost host;
  CListOfSpywareFoundDlg last;
  ASSERT_TRUE(last.Create(CListOfSpywareFoundDlg::IDD, host.hwnd));
  EXPECT_EQ(6, ImageCount(last.List().m_hWnd));
  last.DestroyWindow();
}

TEST_F(VaultDialogs, IgnoreListShowsEntriesByCrcAndDeletesOnYes) {
  std::string file = testing::TempDir() + "qx_vault_gui_ignore.dat";
  DeleteFileA(file.c_str());
  CIgnoreList list(nullptr, file);
  // Added in this order; listed by the CRC of their paths.
  ThreatRecord a = Threat("Alpha", 0), b = Threat("Beta", 2), c = Threat("Gamma", 7);
  list.insert(MakeIgnoreEntry("C:\\Pest\\alpha.exe", 4, a));
  list.insert(MakeIgnoreEntry("HKEY_CURRENT_USER\\Software\\Beta\\Run\\b", 2, b));
  list.insert(MakeIgnoreEntry("C:\\Pest\\alpha.exe", 4, a));  // the same finding twice
  list.insert(MakeIgnoreEntry("tracker.exe", 0, c));
  ASSERT_TRUE(list.save());
  std::vector<std::vector<std::string>> expected;
  for (const auto& kv : list)
    expected.push_back({std::string(kv.second.Name()), ItemKindName(kv.second.kind), DangerLevelText(kv.second.danger),
                        std::string(kv.second.Path())});

  gui::BoxRecorder boxes(IDNO);
  CIgnoreListDlg dialog(list);
  ASSERT_TRUE(dialog.Create(CIgnoreListDlg::IDD, static_cast<CWnd*>(nullptr)));
  dialog.ShowWindow(SW_SHOW);
  CListCtrl& rows = dialog.List();
  ASSERT_EQ(expected, Rows(rows, 4));
  EXPECT_EQ("Ignore List", dialog.GetWindowText());
  DWORD ex = rows.GetExtendedStyle();
  EXPECT_EQ(static_cast<DWORD>(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT), ex & (LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT));
  EXPECT_EQ(0u, ex & LVS_EX_CHECKBOXES);
  EXPECT_EQ(0u, rows.GetStyle() & LVS_SINGLESEL);

  // Nothing selected: no question at all.
  Press(dialog, IDC_IGNORE_DELETE);
  EXPECT_TRUE(boxes.boxes.empty());

  int alpha = -1, tracker = -1;
  for (int r = 0; r < rows.GetItemCount(); ++r) {
    if (rows.GetItemText(r, 0) == "Alpha" && alpha < 0) alpha = r;
    if (rows.GetItemText(r, 0) == "Gamma") tracker = r;
  }
  Select(rows, {alpha, tracker});
  gui::PaintNow(dialog.m_hWnd);
  gui::SaveScreenshot(dialog.m_hWnd, gui::ScreenshotFolder() + "ignore_list.bmp");
  Press(dialog, IDC_IGNORE_DELETE);  // answered No
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ("Do you want to delete selected items?", boxes.boxes[0].text);
  EXPECT_EQ(static_cast<UINT>(MB_YESNO), boxes.boxes[0].type);
  EXPECT_EQ(4u, list.size());
  EXPECT_EQ(expected, Rows(rows, 4));

  gui::BoxRecorder yes(IDYES);
  Select(rows, {alpha, tracker});
  Press(dialog, IDC_IGNORE_DELETE);
  // Both entries of the twice-added path went, and the file says so.
  EXPECT_EQ((std::vector<std::vector<std::string>>{
                {"Beta", "Registry Value", "High", "HKEY_CURRENT_USER\\Software\\Beta\\Run\\b"}}),
            Rows(rows, 4));
  CIgnoreList reread(nullptr, file);
  reread.load();
  EXPECT_EQ(1u, reread.size());
  EXPECT_FALSE(reread.isIgnored("C:\\Pest\\alpha.exe"));
  EXPECT_FALSE(reread.isIgnored("tracker.exe"));
  dialog.DestroyWindow();
  DeleteFileA(file.c_str());
}

// The captions this thread's dialogs are given while a hook is in place.
std::vector<std::string> g_captions;

LRESULT CALLBACK KeepCaptions(int code, WPARAM wParam, LPARAM lParam) {
  const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
  char name[16] = "";
  if (code == HC_ACTION && call->message == WM_SETTEXT && GetClassNameA(call->hwnd, name, sizeof name) &&
      std::string(name) == "#32770" && (GetWindowLongA(call->hwnd, GWL_STYLE) & WS_CHILD) == 0)
    g_captions.emplace_back(reinterpret_cast<const char*>(call->lParam));
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Results page rows: a file, a registry key and a module (checked in that
// row order), with a process and a folder that are not quarantined.
class ResultsQuarantine : public VaultDialogs {
 protected:
  void SetUp() override {
    VaultDialogs::SetUp();
    file_ = scratch_ / "pest.exe";
    module_ = scratch_ / "hook.dll";
    key_ = std::string("HKEY_CURRENT_USER\\") + kTestKey + "\\Pest";
    WriteBytes(file_, "pest bytes");
    ASSERT_TRUE(CopyFileA((gui::BinFolder() + "qxtest_vault.dll").c_str(), module_.c_str(), FALSE));
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kTestKey) + "\\Pest").c_str(), 0,
                                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegCloseKey(key);
    threat_ = Threat("Pest", 2);
    FoundList& found = TheFoundList();
    found.push_back({4, file_, &threat_});
    found.push_back({3, key_, &threat_});
    found.push_back({1, module_, &threat_});
    found.push_back({0, "qxv-no-such-process.exe", &threat_});
    found.push_back({5, scratch_ / "folder", &threat_});
  }

  bool KeyExists() const {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kTestKey) + "\\Pest").c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
      return false;
    RegCloseKey(key);
    return true;
  }

  ScratchFolder scratch_{"vault_gui"};
  FoundLogFolder logs_;
  QuarantineFolder vault_;
  ThreatRecord threat_;
  std::string file_, module_, key_;
};

TEST_F(ResultsQuarantine, CheckedRowsGoIntoTheQuarantineAndComeBackFromItsList) {
  gui::BoxRecorder boxes;
  PageHost host;
  CListOfSpywareFoundDlg page;
  ASSERT_TRUE(page.Create(CListOfSpywareFoundDlg::IDD, host.hwnd));
  // A process and a folder alone: nothing to quarantine.
  page.List().SetCheck(3, TRUE);
  page.List().SetCheck(4, TRUE);
  Press(page, IDC_RESULTS_QUARANTINE);
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ("No items are selected", boxes.boxes[0].text);
  EXPECT_EQ(static_cast<UINT>(MB_ICONSTOP), boxes.boxes[0].type & MB_ICONMASK);

  for (int r = 0; r < 3; ++r) page.List().SetCheck(r, TRUE);
  boxes.boxes.clear();
  Press(page, IDC_RESULTS_QUARANTINE);
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ("Items selected are successfully quarantined", boxes.boxes[0].text);
  EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), boxes.boxes[0].type & MB_ICONMASK);
  EXPECT_EQ(5, page.List().GetItemCount());  // the rows stay
  EXPECT_FALSE(Exists(file_));
  EXPECT_FALSE(Exists(module_));
  EXPECT_FALSE(KeyExists());
  EXPECT_EQ(3u, vault_.Files().size());
  page.DestroyWindow();

  // The quarantine list shows the three; restoring two rows brings both back.
  boxes.boxes.clear();
  CQuarantinedItemsListDlg list(TheThreatDatabase().PathVariables());
  ASSERT_TRUE(list.Create(CQuarantinedItemsListDlg::IDD, static_cast<CWnd*>(nullptr)));
  list.ShowWindow(SW_SHOW);
  CListCtrl& rows = list.List();
  ASSERT_EQ(3, rows.GetItemCount());
  std::vector<std::string> originals;
  for (int r = 0; r < 3; ++r) originals.push_back(rows.GetItemText(r, 1));
  std::sort(originals.begin(), originals.end());
  std::vector<std::string> expected = {file_, module_, key_};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, originals);
  gui::PaintNow(list.m_hWnd);
  gui::SaveScreenshot(list.m_hWnd, gui::ScreenshotFolder() + "quarantine_list.bmp");

  int file_row = -1, key_row = -1;
  for (int r = 0; r < 3; ++r) {
    if (rows.GetItemText(r, 1) == file_) file_row = r;
    if (rows.GetItemText(r, 1) == key_) key_row = r;
  }
  Select(rows, {file_row, key_row});
  g_captions.clear();
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, &KeepCaptions, nullptr, GetCurrentThreadId());
  Press(list, IDC_QUARANTINE_RESTORE);
  UnhookWindowsHookEx(hook);
  // The progress dialog runs the restore under its own title.
  EXPECT_NE(g_captions.end(), std::find(g_captions.begin(), g_captions.end(), "Restore Item"));
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ("Items selected are successfully restored", boxes.boxes[0].text);
  EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), boxes.boxes[0].type & MB_ICONMASK);
  EXPECT_EQ("pest bytes", ReadBytes(file_));
  EXPECT_TRUE(KeyExists());
  ASSERT_EQ(1, rows.GetItemCount());
  EXPECT_EQ(module_, rows.GetItemText(0, 1));
  EXPECT_EQ("DLL/Object", rows.GetItemText(0, 0));
  list.DestroyWindow();
}

// What the cancel test's progress bar does with the job's positions: at the
// first one of the large copy it saves a screenshot and presses Cancel.
struct CancelAt {
  HWND dialog = nullptr;
  WNDPROC bar_proc = nullptr;
  bool pressed = false;
  std::string counter;
} g_cancel_at;

LRESULT CALLBACK CancelAtCopy(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = CallWindowProcA(g_cancel_at.bar_proc, bar, message, wParam, lParam);
  if (message == PBM_SETPOS && wParam > 0 && !g_cancel_at.pressed &&
      gui::WindowText(GetDlgItem(g_cancel_at.dialog, IDC_QUARANTINE_COUNTER)) == "2 of 2 items") {
    g_cancel_at.pressed = true;
    g_cancel_at.counter = gui::WindowText(GetDlgItem(g_cancel_at.dialog, IDC_QUARANTINE_COUNTER));
    RedrawWindow(g_cancel_at.dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    gui::SaveScreenshot(g_cancel_at.dialog, gui::ScreenshotFolder() + "quarantine_progress.bmp");
    SendMessageA(g_cancel_at.dialog, WM_COMMAND, MAKEWPARAM(IDC_QUARANTINE_CANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(g_cancel_at.dialog, IDC_QUARANTINE_CANCEL)));
  }
  return result;
}

TEST_F(ResultsQuarantine, CancelLeavesTheItemsDoneAndTheOriginalOfTheCopyInProgress) {
  // A small file first, then a large one whose copy is cancelled.
  const std::string big = scratch_ / "big.bin";
  std::string bytes(24 << 20, 'x');
  for (size_t i = 0; i < bytes.size(); i += 4093) bytes[i] = static_cast<char>(i);
  WriteBytes(big, bytes);
  ThreatRecord threat = Threat("Big", 1);
  TheFoundList().push_back({4, big, &threat});

  gui::BoxRecorder boxes;
  PageHost host;
  CListOfSpywareFoundDlg page;
  ASSERT_TRUE(page.Create(CListOfSpywareFoundDlg::IDD, host.hwnd));
  page.List().SetCheck(0, TRUE);
  page.List().SetCheck(5, TRUE);

  // Cancel is pressed while the bar shows the large copy under way: from
  // inside the job's own progress message, so the copy cannot finish first.
  std::atomic<HWND> dialog{nullptr};
  std::thread driver([&] {
    HWND found = gui::WaitForOwnWindow("Quarantine Items", "#32770", kTimeout);
    if (found == nullptr) return;
    HWND bar = GetDlgItem(found, IDC_QUARANTINE_BAR);
    g_cancel_at.dialog = found;
    g_cancel_at.bar_proc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CancelAtCopy)));
    dialog = found;
  });
  Press(page, IDC_RESULTS_QUARANTINE);
  driver.join();
  ASSERT_NE(nullptr, dialog.load());
  EXPECT_TRUE(g_cancel_at.pressed);
  EXPECT_EQ("2 of 2 items", g_cancel_at.counter);
  // No success message after Cancel; the item that went in before it is
  // named, as its row stays.
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ("The quarantine was cancelled. These items were quarantined before it stopped:\n" + file_,
            boxes.boxes[0].text);
  EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), boxes.boxes[0].type & MB_ICONMASK);
  // The job ends its copy at the next chunk and removes its partial file,
  // and the dialog closes only once it has: nothing is left to wait for.
  ASSERT_EQ(1u, vault_.Files().size());
  QuarantineItem item;
  std::string_view payload;
  std::string kept = ReadBytes(vault_.Files()[0]);
  ASSERT_EQ(QuarantineFileStatus::kOk, ParseQuarantineFile(kept, &item, &payload));
  EXPECT_EQ(file_, item.Path());
  EXPECT_FALSE(Exists(file_));
  EXPECT_TRUE(bytes == ReadBytes(big));
  page.DestroyWindow();
}

// Presses the progress dialog's Cancel when the job names the item it is
// about to quarantine: for a module, before it is unregistered.
std::string g_cancel_when_item;
bool g_cancel_pressed = false;

LRESULT CALLBACK CancelAtItem(int code, WPARAM wParam, LPARAM lParam) {
  const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && call->message == WM_SETTEXT && !g_cancel_pressed &&
      GetDlgCtrlID(call->hwnd) == IDC_QUARANTINE_ITEM &&
      std::string(reinterpret_cast<const char*>(call->lParam)) == "Current item: " + g_cancel_when_item) {
    g_cancel_pressed = true;
    HWND dialog = GetParent(call->hwnd);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_QUARANTINE_CANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_QUARANTINE_CANCEL)));
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Once a module is unregistered it goes into the quarantine whatever a
// cancel says; when it was the last item, the run is whole and the user is
// told the items are quarantined, not left to think they were cancelled.
TEST_F(ResultsQuarantine, CancelThatStopsNothingReportsTheItemsQuarantined) {
  gui::BoxRecorder boxes;
  PageHost host;
  CListOfSpywareFoundDlg page;
  ASSERT_TRUE(page.Create(CListOfSpywareFoundDlg::IDD, host.hwnd));
  page.List().SetCheck(2, TRUE);  // the module alone
  g_cancel_when_item = module_;
  g_cancel_pressed = false;
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, &CancelAtItem, nullptr, GetCurrentThreadId());
  Press(page, IDC_RESULTS_QUARANTINE);
  UnhookWindowsHookEx(hook);
  EXPECT_TRUE(g_cancel_pressed);
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ("Items selected are successfully quarantined", boxes.boxes[0].text);
  EXPECT_FALSE(Exists(module_));
  ASSERT_EQ(1u, vault_.Files().size());
  page.DestroyWindow();
}

TEST_F(ResultsQuarantine, APathTooLongForTheRecordIsRefusedByName) {
  std::string long_path = "C:\\" + std::string(4100, 'x') + ".exe";
  TheFoundList().push_back({4, long_path, &threat_});
  gui::BoxRecorder boxes;
  PageHost host;
  CListOfSpywareFoundDlg page;
  ASSERT_TRUE(page.Create(CListOfSpywareFoundDlg::IDD, host.hwnd));
  page.List().SetCheck(5, TRUE);
  Press(page, IDC_RESULTS_QUARANTINE);
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ(0u, boxes.boxes[0].text.find("These items cannot be quarantined, their paths are too long:\nC:\\xxx"));
  EXPECT_TRUE(vault_.Files().empty());

  // With another row checked, that one goes in and the long one is named.
  boxes.boxes.clear();
  page.List().SetCheck(0, TRUE);
  Press(page, IDC_RESULTS_QUARANTINE);
  ASSERT_EQ(2u, boxes.boxes.size());
  EXPECT_EQ(0u, boxes.boxes[0].text.find("These items cannot be quarantined"));
  EXPECT_EQ("Items selected are successfully quarantined", boxes.boxes[1].text);
  EXPECT_FALSE(Exists(file_));
  EXPECT_EQ(1u, vault_.Files().size());
  page.DestroyWindow();
}

// An ignorelist.dat cut inside a block keeps its entries: the program never
// saves over it, says so once, and keeps the new entries for the run.
TEST_F(ResultsQuarantine, IgnoreOverACutListFileTellsOnceAndLeavesTheFile) {
  std::string file = TheIgnoreList().file();
  std::string aside = file + ".qxvaside";
  bool had_file = MoveFileA(file.c_str(), aside.c_str()) != 0;
  std::string cut = std::string("\x00\x00\x80\x3FIGNORELST", 13) + std::string(131, '\0') +
                    std::string("\x40\x00\x00\x00" "abc", 7);  // a 64-byte block cut after 3
  WriteBytes(file, cut);
  ASSERT_EQ(IgnoreLoadResult::kLoaded, TheIgnoreList().load());

  {
    gui::BoxRecorder boxes;
    PageHost host;
    CListOfSpywareFoundDlg page;
    ASSERT_TRUE(page.Create(CListOfSpywareFoundDlg::IDD, host.hwnd));
    page.List().SetCheck(0, TRUE);
    Press(page, IDC_RESULTS_IGNORE);
    page.List().SetCheck(0, FALSE);
    page.List().SetCheck(1, TRUE);
    Press(page, IDC_RESULTS_IGNORE);
    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_EQ(0u, boxes.boxes[0].text.find("The Ignore list file could not be read to its end"));
    EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION), boxes.boxes[0].type & MB_ICONMASK);
    EXPECT_EQ("All selected items are successfully added to the Ignore list", boxes.boxes[1].text);
    page.DestroyWindow();
  }
  EXPECT_TRUE(TheIgnoreList().isIgnored(file_));
  EXPECT_TRUE(TheIgnoreList().isIgnored(key_));
  EXPECT_EQ(cut, ReadBytes(file));

  DeleteFileA(file.c_str());
  if (had_file) MoveFileA(aside.c_str(), file.c_str());
  TheIgnoreList().load();
}

TEST_F(VaultDialogs, QuarantineListSkipsOtherVersionsAndKeepsWhatItCannotRestore) {
  QuarantineFolder vault;
  ScratchFolder scratch("vault_gui_list");
  const std::string gone = scratch / "gone\\a.txt";
  const std::string value = std::string("HKEY_CURRENT_USER\\") + kTestKey + "\\Run\\entry";
  std::string q_gone = vault.Plant("a.dat", kQuarantineFile, gone, "a");
  std::string q_value = vault.Plant("b.dat", kQuarantineRegistryValue, value, RegistryValuePayload(REG_SZ, std::string("x\0", 2)));
  std::string q_wrong = vault.Plant("c.dat", kQuarantineFile, scratch / "c.txt", "c");
  std::string bytes = ReadBytes(q_wrong);
  bytes[3] = 0x40;  // version 2.0
  WriteBytes(q_wrong, bytes);
  WriteBytes(vault.path() + "notes.txt", "not a quarantine file");

  gui::BoxRecorder boxes(IDNO);
  CQuarantinedItemsListDlg list(TheThreatDatabase().PathVariables());
  ASSERT_TRUE(list.Create(CQuarantinedItemsListDlg::IDD, static_cast<CWnd*>(nullptr)));
  EXPECT_EQ("Dialog", list.GetWindowText());
  CListCtrl& rows = list.List();
  std::vector<std::vector<std::string>> shown = Rows(rows, 3);
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"File", gone, q_gone}, {"Registry Value", value, q_value}}), shown);
  EXPECT_EQ(0, SendMessageA(rows.m_hWnd, LVM_GETCOLUMNWIDTH, 2, 0));  // the quarantine file's column is hidden

  // Delete answered No: files and rows stay. The question comes even with
  // nothing selected.
  Press(list, IDC_QUARANTINE_LIST_DELETE);
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ(
      "Are you sure that you want to delete selected items? Please note, that you will not be able to restore the "
      "items after deletion",
      boxes.boxes[0].text);
  EXPECT_EQ(static_cast<UINT>(MB_YESNO | MB_ICONQUESTION), boxes.boxes[0].type);
  Select(rows, {0, 1});
  Press(list, IDC_QUARANTINE_LIST_DELETE);
  EXPECT_EQ(2, rows.GetItemCount());
  EXPECT_EQ(3u, vault.Files().size());  // a.dat, b.dat, c.dat

  // Restore both: the value comes back, the file's folder is gone.
  boxes.boxes.clear();
  Select(rows, {0, 1});
  Press(list, IDC_QUARANTINE_RESTORE);
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ("These items could not be restored and stay in the Quarantine List:\n" + gone, boxes.boxes[0].text);
  EXPECT_TRUE(Exists(q_gone));
  EXPECT_FALSE(Exists(q_value));
  EXPECT_TRUE(Exists(q_wrong));  // never listed, never restored
  ASSERT_EQ(1, rows.GetItemCount());
  EXPECT_EQ(gone, rows.GetItemText(0, 1));

  // Delete answered Yes: the selected file goes; one already gone is no matter.
  gui::BoxRecorder yes(IDYES);
  Select(rows, {0});
  DeleteFileA(q_gone.c_str());
  Press(list, IDC_QUARANTINE_LIST_DELETE);
  EXPECT_EQ(0, rows.GetItemCount());
  EXPECT_TRUE(Exists(q_wrong));
  list.DestroyWindow();
}

BOOL CALLBACK FindMethodPage(HWND child, LPARAM out) {
  if (GetDlgItem(child, IDC_METHOD_IGNORE_LIST) == nullptr) return TRUE;
  *reinterpret_cast<HWND*>(out) = child;
  return FALSE;
}

// The menu's commands and the method page's buttons open the two lists,
// modal over the frame.
TEST_F(VaultDialogs, MenuAndMethodPageOpenTheLists) {
  QuarantineFolder vault;
  shell_test::QuietFrame frame;
  std::vector<std::string> opened;
  std::thread driver([&] {
    HWND hwnd = gui::WaitForOwnWindow("Quellix Free", "#32770", kTimeout);
    if (!hwnd) return;
    HWND method = nullptr;
    EnumChildWindows(hwnd, &FindMethodPage, reinterpret_cast<LPARAM>(&method));
    struct Way {
      std::function<void()> open;
      const char* caption;
      int close;
    };
    const Way ways[] = {
        {[&] { gui::ChooseMenuCommand(hwnd, ID_TOOLS_IGNORE_LIST); }, "Ignore List", IDC_IGNORE_CLOSE},
        {[&] { gui::ChooseMenuCommand(hwnd, ID_TOOLS_QUARANTINE_LIST); }, "Dialog", IDC_QUARANTINE_LIST_CLOSE},
        {[&] { gui::ClickButton(method, IDC_METHOD_IGNORE_LIST); }, "Ignore List", IDC_IGNORE_CLOSE},
        {[&] { gui::ClickButton(method, IDC_METHOD_QUARANTINE_LIST); }, "Dialog", IDC_QUARANTINE_LIST_CLOSE},
    };
    for (const Way& way : ways) {
      way.open();
      HWND dialog = gui::WaitForOwnWindow(way.caption, "#32770", kTimeout);
      if (dialog == nullptr) break;
      opened.push_back(way.caption);
      if (IsWindowEnabled(hwnd)) opened.push_back("frame not disabled");
      gui::ClickButton(dialog, way.close);
      gui::WaitForGone(dialog, kTimeout);
    }
    gui::ClickButton(hwnd, IDC_FRAME_CLOSE);
  });
  frame.DoModal();
  driver.join();
  EXPECT_EQ((std::vector<std::string>{"Ignore List", "Dialog", "Ignore List", "Dialog"}), opened);
}

}  // namespace
