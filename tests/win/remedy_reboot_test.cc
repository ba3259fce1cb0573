// Deletion at the next start of Windows: MoveFileExA with a real restart of
// the prefix (wineboot -r), and WININIT.INI in a program that Wine shows as
// Windows 98.
#include <windows.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/item_kind.h"
#include "remedy/removal_messages.h"
#include "remedy/win/removal_engine.h"
#include "scan/found_item.h"
#include "tests/win/remedy_test_util.h"

namespace {

using remedy_test::BoxRecorder;
using remedy_test::Exists;
using remedy_test::ReadBytes;
using remedy_test::ScratchFolder;
using remedy_test::WriteBytes;

// The paths waiting in PendingFileRenameOperations, upper-cased.
std::string PendingRenames() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", 0,
                    KEY_READ, &key) != ERROR_SUCCESS) {
    return "";
  }
  DWORD size = 0;
  std::wstring data;
  // The first query passes no buffer and only learns the byte size, and the second fills the
  // buffer. The extra wchar_t leaves room when the size is odd or the data has no terminator. If
  // the first query fails, data stays empty and the function returns "".
  if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, nullptr, &size) ==
      ERROR_SUCCESS) {
    data.resize(size / sizeof(wchar_t) + 1);
    RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr,
                     reinterpret_cast<BYTE*>(&data[0]), &size);
  }
  RegCloseKey(key);
  // Each NUL, whether between entries or at their ends, becomes '|', so a single find can search
  // every waiting path at once.
  for (wchar_t& c : data) {
    if (c == 0) c = L'|';
  }
  // Twice the wide length plus one leaves room for double-byte code pages. n is the count actually
  // written, and a failed conversion (0) leaves an empty string.
  std::string narrow(data.size() * 2 + 1, '\0');
  int n = WideCharToMultiByte(CP_ACP, 0, data.c_str(), static_cast<int>(data.size()), &narrow[0],
                              static_cast<int>(narrow.size()), nullptr, nullptr);
  narrow.resize(n > 0 ? n : 0);
  // Upper-casing both this list and the searched path lets a match succeed whatever case the
  // registry keeps the paths in.
  CharUpperBuffA(&narrow[0], static_cast<DWORD>(narrow.size()));
  return narrow;
}

std::string Upper(std::string text) {
  CharUpperBuffA(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

// CreateProcessA may write into its command buffer, hence the by-value string and &command[0]. The
// function returns the exit code, or 0xFFFFFFFF when the process cannot start or does not end in
// time; both of those cases also record a test failure.
DWORD RunAndWait(std::string command, DWORD timeout_ms) {
  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    ADD_FAILURE() << "cannot start " << command << ": " << GetLastError();
    return 0xFFFFFFFF;
  }
  // Only the process handle is waited on, so the thread handle is closed at once.
  CloseHandle(pi.hThread);
  DWORD code = 0xFFFFFFFF;
  if (WaitForSingleObject(pi.hProcess, timeout_ms) == WAIT_OBJECT_0) {
    GetExitCodeProcess(pi.hProcess, &code);
  } else {
    ADD_FAILURE() << command << " did not end";
    // A process that overruns the timeout is ended so it does not outlive the test, and code keeps
    // 0xFFFFFFFF.
    TerminateProcess(pi.hProcess, 1);
  }
  CloseHandle(pi.hProcess);
  return code;
}

TEST(RemedyRebootTest, LockedFileIsScheduledAndGoneAfterRestart) {
  ScratchFolder scratch("reboot");
  std::string log_folder = scratch / "Log\\";
  CreateDirectoryA(log_folder.c_str(), nullptr);
  std::string locked = scratch / "locked.dll";
  std::string cookie = scratch / "user@ads[1].txt";
  WriteBytes(locked, "MZ");
  WriteBytes(cookie, "c");
  // Held open without delete sharing: DeleteFileA fails with a sharing
  // violation until the handle is closed.
  HANDLE held = CreateFileA(locked.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  HANDLE held_cookie = CreateFileA(cookie.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held_cookie);

  // Both rows are checked, and neither item can be deleted while its handle is open. The run
  // therefore reports kIdsNotAllItemsDeleted yet still lists rows 0 and 1 to remove.
  std::vector<FoundItem> findings = {{kKindFile, locked, nullptr},
                                     {kKindCookie, cookie, nullptr}};
  std::vector<RemovalRow> rows = {{&findings[0], true}, {&findings[1], true}};
  RemovalOutcome outcome;
  {
    BoxRecorder boxes;
    outcome = DeleteCheckedFindings(rows, nullptr, remedy_test::SystemFolders(), log_folder);
    ASSERT_EQ(1u, boxes.shown.size());
    EXPECT_EQ(
        "Not all items are successfully deleted. Please reboot, so the program can delete the "
        "items left",
        boxes.shown[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), boxes.shown[0].type);
  }
  EXPECT_EQ(kIdsNotAllItemsDeleted, outcome.message_id);
  EXPECT_EQ((std::vector<size_t>{0, 1}), outcome.rows_to_remove);
  std::string pending = PendingRenames();
  EXPECT_NE(std::string::npos, pending.find(Upper(locked))) << pending;
  EXPECT_NE(std::string::npos, pending.find(Upper(cookie))) << pending;
  // The handles are closed only after the pending entries are checked, and the file must still
  // exist, since the deletion waits for the restart.
  CloseHandle(held);
  CloseHandle(held_cookie);
  ASSERT_TRUE(Exists(locked));

  // A restart of the prefix carries out the pending deletions.
  EXPECT_EQ(0u, RunAndWait("wineboot.exe -r", 120000));
  EXPECT_FALSE(Exists(locked));
  EXPECT_FALSE(Exists(cookie));
  // After the restart, the file's entry must also have left PendingFileRenameOperations.
  EXPECT_EQ(std::string::npos, PendingRenames().find(Upper(locked)));
}

// WININIT.INI scheduling in the helper program, which Wine presents as the
// Windows version named in its AppDefaults key. The prefix's WININIT.INI is
// put back as it was afterwards.
class RemedyWininitTest : public ::testing::Test {
 protected:
  // Any WININIT.INI already present is saved and then deleted, so every test starts without one.
  void SetUp() override {
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    wininit_ = std::string(windows) + "\\WININIT.INI";
    had_wininit_ = Exists(wininit_);
    if (had_wininit_) saved_ = ReadBytes(wininit_);
    DeleteFileA(wininit_.c_str());
    report_ = scratch_ / "report.txt";
  }

  void TearDown() override {
    // Deleting the AppDefaults key returns the helper to the prefix's default version before the
    // saved file is put back.
    SetVersion(nullptr);
    DeleteFileA(wininit_.c_str());
    if (had_wininit_) WriteBytes(wininit_, saved_);
  }

  void SetVersion(const char* version) {
    const char* key_path = "Software\\Wine\\AppDefaults\\qxtest_schedule.exe";
    if (version == nullptr) {
      RegDeleteKeyA(HKEY_CURRENT_USER, key_path);
      return;
    }
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, key_path, 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    // The length counts the terminating NUL, as REG_SZ data needs.
    RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                   static_cast<DWORD>(strlen(version) + 1));
    RegCloseKey(key);
  }

  // Runs the helper on the paths and returns its report.
  std::string Schedule(const std::vector<std::string>& paths) {
    // Each argument is quoted, so a path with a space such as C:\A B\one.dll stays one argument.
    std::string command = "\"" + remedy_test::ProgramFolder() + "qxtest_schedule.exe\" \"" +
                          report_ + "\"";
    for (const std::string& path : paths) command += " \"" + path + "\"";
    EXPECT_EQ(0u, RunAndWait(command, 60000));
    return ReadBytes(report_);
  }

  ScratchFolder scratch_{"wininit"};
  std::string wininit_;
  bool had_wininit_ = false;
  std::string saved_;
  std::string report_;
};

TEST_F(RemedyWininitTest, RenameLinesInOrderWithOtherSectionsKept) {
  SetVersion("win98");
  struct Case {
    const char* before;  // nullptr: no file
    const char* after;
  } cases[] = {
      {nullptr, "[rename]\r\nNULL=C:\\A B\\one.dll\r\nNULL=C:\\two.exe\r\n\r\n"},
      {"; set up by an installer\r\n[boot]\r\nshell=x=y\r\n\r\n[Rename]\r\nNUL=C:\\OLD.DLL\r\n"
       "[other]\r\nk=v\r\n",
       "[boot]\r\nshell=x=y\r\n\r\n[Rename]\r\nNUL=C:\\OLD.DLL\r\nNULL=C:\\A B\\one.dll\r\n"
       "NULL=C:\\two.exe\r\n\r\n[other]\r\nk=v\r\n\r\n"},
  };
  // Every case starts either with no file or with the given text, and schedules the same two paths
  // in order.
  for (const Case& c : cases) {
    DeleteFileA(wininit_.c_str());
    if (c.before) WriteBytes(wininit_, c.before);
    std::string report = Schedule({"C:\\A B\\one.dll", "C:\\two.exe"});
    EXPECT_EQ("platform=1\nscheduled=1\nscheduled=1\n", report);
    // With an existing file, the leading comment line is dropped. The NULL= lines go after the
    // existing entry in the [Rename] section, whose spelling is kept, and each section ends with a
    // blank line.
    EXPECT_EQ(c.after, ReadBytes(wininit_));
  }
}

TEST_F(RemedyWininitTest, UnreadableFileIsLeftWholeAndTheFailureShown) {
  SetVersion("win98");
  // The line without '=' makes the file unreadable. The helper shows the error box with type 0,
  // reports scheduled=0 and leaves the file byte for byte.
  const std::string damaged =
      "[rename]\r\nNULL=C:\\OLD.DLL\r\nthis line has no equals sign\r\n[later]\r\nk=v\r\n";
  WriteBytes(wininit_, damaged);
  std::string report = Schedule({"C:\\new.dll"});
  EXPECT_EQ("platform=1\nbox=Changing Registry Settings - ERROR!|Quellix Free|0\nscheduled=0\n",
            report);
  EXPECT_EQ(damaged, ReadBytes(wininit_));
}

TEST_F(RemedyWininitTest, UnknownPlatformSaysSoAndQuits) {
  SetVersion("win31");  // Win32s: platform 0
  // Type 16 is MB_ICONSTOP. The helper quits after the box, so WININIT.INI is never created.
  std::string report = Schedule({"C:\\new.dll"});
  EXPECT_EQ("platform=0\nbox=Unknown windows version|Quellix Free|16\nscheduled=0\nquit=1\n",
            report);
  EXPECT_FALSE(Exists(wininit_));
}

// Without SetVersion, the helper runs as the prefix's default version and reports platform 2. The
// failed first path does not stop the second, and each path gets its own scheduled line.
TEST_F(RemedyWininitTest, NtFamilyUsesMoveFileExAndShowsItsFailure) {
  // An empty path is refused by MoveFileExA.
  std::string report = Schedule({"", scratch_ / "later.dll"});
  EXPECT_EQ("platform=2\nbox=Changing Registry Settings - ERROR!|Quellix Free|0\nscheduled=0\n"
            "scheduled=1\n",
            report);
  EXPECT_FALSE(Exists(wininit_));
}

}  // namespace
