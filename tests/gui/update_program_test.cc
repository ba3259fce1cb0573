// The web update in quellix.exe, from a copy of the program folder, against
// the tests' own maker's server: "Check for updates" fetches a newer
// database, and the program loads it again and goes on; a damaged download
// leaves the old one working.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/env.h"
#include "base/text.h"
#include "db/payload_writer.h"
#include "gtest/gtest.h"
#include "res/resource.h"
#include "tests/gui/app_shell_util.h"
#include "tests/gui/gui_harness.h"
#include "tests/gui/maker_server_process.h"
#include "update/update_site.h"
#include "update/web_update.h"

namespace {

using shell_test::AllProgramFiles;
using shell_test::ProgramCopy;

constexpr DWORD kTimeout = 30000;
constexpr char kMessageUpdated[] = "Database is updated successfully.";
constexpr char kMessageUpdateRunning[] =
    "Another database update is running on this computer. Please try again when it has finished.";

std::string Read(const std::string& path) {
  std::string s;
  return Env::Default()->ReadFileToString(path, &s) ? s : "<missing>";
}

// A database of one threat with one file item: any file of that name.
std::string DatabaseImage(const std::string& threat_name, const std::string& file_name = "") {
  Payload payload;
  ThreatRecord t;
  t.name = threat_name;
  payload.threats.push_back(t);
  if (!file_name.empty()) {
    PayloadItem item;
    item.name_hash = Crc32(UpperCase(file_name));
    item.path = file_name;
    payload.sections[kSectionB].items.push_back(item);
  }
  std::string image, error;
  EXPECT_TRUE(EncodeDatabaseImage(WritePayload(payload), &image, &error)) << error;
  return image;
}

HWND WaitForFrame(DWORD pid) {
  DWORD start = GetTickCount();
  for (;;) {
    HWND w = gui::WaitForWindow(pid, "Quellix Free", "#32770", 0);
    if (w && GetDlgItem(w, IDC_FRAME_NEXT)) return w;
    if (GetTickCount() - start >= kTimeout) return nullptr;
    Sleep(50);
  }
}

// Whether the frame's Next is enabled, as it is once a database load has
// ended, within the time.
bool WaitForLoaded(HWND frame) {
  HWND next = GetDlgItem(frame, IDC_FRAME_NEXT);
  DWORD start = GetTickCount();
  while (!IsWindowEnabled(next)) {
    if (GetTickCount() - start > kTimeout) return false;
    Sleep(50);
  }
  return true;
}

BOOL CALLBACK FindUpdateButton(HWND child, LPARAM param) {
  if (GetDlgCtrlID(child) == IDC_METHOD_UPDATE) {
    *reinterpret_cast<HWND*>(param) = child;
    return FALSE;
  }
  return TRUE;
}

// Presses the method page's "Check for updates" (posted: it runs a dialog).
bool PressCheckForUpdates(HWND frame) {
  HWND button = nullptr;
  EnumChildWindows(frame, &FindUpdateButton, reinterpret_cast<LPARAM>(&button));
  if (!button) return false;
  return PostMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(IDC_METHOD_UPDATE, BN_CLICKED),
                      reinterpret_cast<LPARAM>(button)) != 0;
}

BOOL CALLBACK FindControl(HWND child, LPARAM param) {
  auto* find = reinterpret_cast<std::pair<int, HWND>*>(param);
  if (GetDlgCtrlID(child) == find->first && IsWindowVisible(GetParent(child))) {
    find->second = child;
    return FALSE;
  }
  return TRUE;
}

// The control id of the frame's page now shown.
HWND ShownControl(HWND frame, int id) {
  std::pair<int, HWND> find(id, nullptr);
  EnumChildWindows(frame, &FindControl, reinterpret_cast<LPARAM>(&find));
  return find.second;
}

void Click(HWND control) {
  SendMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), BN_CLICKED),
               reinterpret_cast<LPARAM>(control));
}

void Check(HWND page, int id, bool on) { SendDlgItemMessageA(page, id, BM_SETCHECK, on ? BST_CHECKED : 0, 0); }

// A custom scan of one folder with the fast registry check, no cookies and
// no memory, from the method page; true once the results page shows.
bool ScanFolder(HWND frame, const std::string& folder) {
  HWND custom_radio = ShownControl(frame, IDC_METHOD_CUSTOM);
  if (!custom_radio) return false;
  HWND method = GetParent(custom_radio);
  Check(method, IDC_METHOD_EXPRESS, false);
  Check(method, IDC_METHOD_CUSTOM, true);
  Click(custom_radio);
  shell_test::SendClick(frame, IDC_FRAME_NEXT);
  HWND edit = ShownControl(frame, IDC_CUSTOM_FOLDER_EDIT);
  if (!edit) return false;
  HWND custom = GetParent(edit);
  Check(custom, IDC_CUSTOM_DEEP, false);
  Check(custom, IDC_CUSTOM_FAST, true);
  Check(custom, IDC_CUSTOM_COOKIES, false);
  Check(custom, IDC_CUSTOM_MEMORY, false);
  Check(custom, IDC_CUSTOM_ALL_DRIVES, false);
  Check(custom, IDC_CUSTOM_FOLDER, true);
  Check(custom, IDC_CUSTOM_DRIVES, false);
  Click(GetDlgItem(custom, IDC_CUSTOM_FOLDER));
  SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
  PostMessageA(frame, WM_COMMAND, MAKEWPARAM(IDC_FRAME_NEXT, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(frame, IDC_FRAME_NEXT)));
  DWORD start = GetTickCount();
  while (!ShownControl(frame, IDC_RESULTS_LIST)) {
    if (GetTickCount() - start > 60000) return false;
    Sleep(100);
  }
  return true;
}

// The text of the one scan log in folder's Log\Found\ (removed with it).
std::string TakeScanLog(const std::string& folder) {
  std::string logs = folder + "Log\\Found\\";
  WIN32_FIND_DATAA found;
  std::string text;
  HANDLE find = FindFirstFileA((logs + "*.log").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      text += Read(logs + found.cFileName);
      DeleteFileA((logs + found.cFileName).c_str());
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  RemoveDirectoryA(logs.c_str());
  RemoveDirectoryA((folder + "Log").c_str());
  return text;
}

class UpdateProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Ready()) << "the test server did not start";
    old_db_ = Read(copy_.folder() + "vizuz.dat");
    ASSERT_TRUE(Env::Default()->WriteFileAtomically(copy_.folder() + "dbinfo.dat", "1200"));
    ASSERT_TRUE(server_.Put(kVersionPagePath, "1201"));
    const std::string key = server_.MakeKey("maker");
    ASSERT_FALSE(key.empty()) << "the server made no key (openssl)";
    trusted_ = std::make_unique<gui::ScopedUpdateKeys>(std::vector<std::string>{key});
    ASSERT_TRUE(trusted_->ok());
  }

  // The database on the server, and its manifest signed by the trusted key.
  void Publish(const std::string& database) {
    ASSERT_TRUE(server_.Put(kDatabaseDownloadPath, database));
    ASSERT_TRUE(server_.Sign("maker", 1201));
  }

  // Starts the program (another instance of it when given) and waits for
  // its first load; returns the frame.
  HWND StartProgram(gui::Process* program = nullptr) {
    if (!program) program = &program_;
    if (!program->Start(copy_.folder(), "quellix.exe")) return nullptr;
    HWND advert = shell_test::WaitForAdvert(program->Id(), kTimeout);
    if (!advert) return nullptr;
    shell_test::CloseAdvert(advert);
    shell_test::CloseStartupTip(program->Id(), kTimeout);
    HWND frame = WaitForFrame(program->Id());
    return frame && WaitForLoaded(frame) ? frame : nullptr;
  }

  gui::MakerServerProcess server_;
  std::unique_ptr<gui::ScopedUpdateKeys> trusted_;
  ProgramCopy copy_{AllProgramFiles()};
  gui::Process program_;
  std::string old_db_;
};

// The next scan finds what only the new database names, which the scan log
// shows by the new threat's name.
TEST_F(UpdateProgramTest, NewerDatabaseIsFetchedLoadedAndUsedByTheNextScan) {
  const std::string new_db = DatabaseImage("Fresh Threat", "qxprobe.exe");
  Publish(new_db);
  std::string scanned = copy_.folder() + "scanned";
  CreateDirectoryA(scanned.c_str(), nullptr);
  ASSERT_TRUE(Env::Default()->WriteFileAtomically(scanned + "\\qxprobe.exe", "probe"));
  CreateDirectoryA((copy_.folder() + "Log").c_str(), nullptr);
  CreateDirectoryA((copy_.folder() + "Log\\Found").c_str(), nullptr);
  HWND frame = StartProgram();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(PressCheckForUpdates(frame));
  HWND box = shell_test::WaitForMessageBox(program_.Id(), "Database is updated successfully.", kTimeout);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(shell_test::MessageBoxHasIcon(box));
  shell_test::AnswerOk(box);
  // The reload under its progress window, then the frame is free again.
  EXPECT_NE(gui::WaitForWindow(program_.Id(), "Please wait...", "#32770", kTimeout), nullptr);
  ASSERT_TRUE(WaitForLoaded(frame));
  EXPECT_EQ(shell_test::WaitForMessageBox(program_.Id(), "Spyware Database Loading Error", 500), nullptr);
  EXPECT_EQ(Read(copy_.folder() + "vizuz.dat"), new_db);
  EXPECT_EQ(Read(copy_.folder() + "dbinfo.dat"), "1201");

  EXPECT_TRUE(ScanFolder(frame, scanned));
  gui::ChooseMenuCommand(frame, ID_FILE_EXIT);
  ASSERT_TRUE(program_.WaitForExit(kTimeout));
  EXPECT_EQ(program_.ExitCode(), 0u);
  std::string log = TakeScanLog(copy_.folder());
  EXPECT_NE(log.find("Fresh Threat"), std::string::npos) << log;
  EXPECT_NE(log.find("qxprobe.exe"), std::string::npos) << log;
  DeleteFileA((scanned + "\\qxprobe.exe").c_str());
  RemoveDirectoryA(scanned.c_str());
}

TEST_F(UpdateProgramTest, DamagedDownloadLeavesTheOldDatabaseWorking) {
  std::string damaged = DatabaseImage("Fresh");
  damaged[damaged.size() / 2] ^= 0x5A;
  Publish(damaged);  // signed as it is: it is the load check that refuses it
  HWND frame = StartProgram();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(PressCheckForUpdates(frame));
  HWND dialog = gui::WaitForWindow(program_.Id(), "Quellix Web Update", "#32770", kTimeout);
  ASSERT_NE(dialog, nullptr);
  // The error text, then the dialog closes by itself and nothing reloads.
  DWORD start = GetTickCount();
  while (IsWindow(dialog) && GetTickCount() - start < kTimeout) Sleep(50);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_TRUE(WaitForLoaded(frame));
  EXPECT_EQ(shell_test::WaitForMessageBox(program_.Id(), "Spyware Database Loading Error", 500), nullptr);
  // The refused download is gone.
  WIN32_FIND_DATAA found;
  HANDLE left = FindFirstFileA((copy_.folder() + "~vizuz*").c_str(), &found);
  EXPECT_EQ(left, INVALID_HANDLE_VALUE) << found.cFileName;
  if (left != INVALID_HANDLE_VALUE) FindClose(left);
  EXPECT_EQ(Read(copy_.folder() + "vizuz.dat"), old_db_);
  EXPECT_EQ(Read(copy_.folder() + "dbinfo.dat"), "1200");
  gui::ChooseMenuCommand(frame, ID_FILE_EXIT);
  ASSERT_TRUE(program_.WaitForExit(kTimeout));
  EXPECT_EQ(program_.ExitCode(), 0u);
}

// Two instances of the program: while the first updates, the second's
// update is turned away; the second, still on the old database, loads the
// new one before its next scan, which finds what only the new one names.
TEST_F(UpdateProgramTest, TwoInstancesUpdateOneAtATimeAndBothScanWithTheNewDatabase) {
  const std::string new_db = DatabaseImage("Fresh Threat", "qxprobe.exe");
  Publish(new_db);
  ASSERT_TRUE(server_.Behave(kDatabaseDownloadPath, "hold=8"));
  std::string scanned = copy_.folder() + "scanned";
  CreateDirectoryA(scanned.c_str(), nullptr);
  ASSERT_TRUE(Env::Default()->WriteFileAtomically(scanned + "\\qxprobe.exe", "probe"));
  CreateDirectoryA((copy_.folder() + "Log").c_str(), nullptr);
  CreateDirectoryA((copy_.folder() + "Log\\Found").c_str(), nullptr);
  gui::Process second;
  HWND first_frame = StartProgram();
  ASSERT_NE(first_frame, nullptr);
  HWND second_frame = StartProgram(&second);
  ASSERT_NE(second_frame, nullptr);

  // The first holds the update while its download waits on the server.
  ASSERT_TRUE(PressCheckForUpdates(first_frame));
  DWORD start = GetTickCount();
  auto downloading = [&] {
    std::vector<std::string> r = server_.Requests();
    return std::find(r.begin(), r.end(), kDatabaseDownloadPath) != r.end();
  };
  while (!downloading() && GetTickCount() - start < kTimeout) Sleep(50);
  ASSERT_TRUE(downloading());
  ASSERT_TRUE(PressCheckForUpdates(second_frame));
  HWND busy = shell_test::WaitForMessageBox(second.Id(), kMessageUpdateRunning, kTimeout);
  ASSERT_NE(busy, nullptr);
  shell_test::AnswerOk(busy);
  ASSERT_TRUE(server_.Release());
  HWND done = shell_test::WaitForMessageBox(program_.Id(), kMessageUpdated, kTimeout);
  ASSERT_NE(done, nullptr);
  shell_test::AnswerOk(done);
  ASSERT_TRUE(WaitForLoaded(first_frame));
  EXPECT_EQ(Read(copy_.folder() + "vizuz.dat"), new_db);
  EXPECT_EQ(Read(copy_.folder() + "dbinfo.dat"), "1201");

  // The second instance's scan reloads the changed file first.
  ASSERT_TRUE(WaitForLoaded(second_frame));
  EXPECT_TRUE(ScanFolder(second_frame, scanned));
  gui::ChooseMenuCommand(second_frame, ID_FILE_EXIT);
  ASSERT_TRUE(second.WaitForExit(kTimeout));
  EXPECT_EQ(second.ExitCode(), 0u);
  gui::ChooseMenuCommand(first_frame, ID_FILE_EXIT);
  ASSERT_TRUE(program_.WaitForExit(kTimeout));
  std::string log = TakeScanLog(copy_.folder());
  EXPECT_NE(log.find("Fresh Threat"), std::string::npos) << log;
  DeleteFileA((scanned + "\\qxprobe.exe").c_str());
  RemoveDirectoryA(scanned.c_str());
}

}  // namespace
