// The Delete command against Wine's real files, registry and processes.
#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/env.h"
#include "base/win/system_message.h"
#include "db/item_kind.h"
#include "db/threat_record.h"
#include "fw/win/error_mode.h"
#include "remedy/folder_remover.h"
#include "remedy/item_exists.h"
#include "remedy/log_file.h"
#include "remedy/protected_places.h"
#include "remedy/removal_messages.h"
#include "remedy/win/module_registration.h"
#include "remedy/win/removal_engine.h"
#include "remedy/win/win_remedy_host.h"
#include "scan/found_item.h"
#include "scan/win/win_registry_source.h"
#include "tests/win/remedy_test_util.h"

namespace {

using remedy_test::BoxRecorder;
using remedy_test::Exists;
using remedy_test::ReadBytes;
using remedy_test::ScratchFolder;
using remedy_test::WriteBytes;

const char kTestKey[] = "Software\\QxRemedyTest";

bool ValueExists(HKEY root, const char* key_path, const char* value) {
  HKEY key;
  if (RegOpenKeyExA(root, key_path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  bool found = RegQueryValueExA(key, value, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return found;
}

DWORD DwordValue(HKEY root, const char* key_path, const char* value) {
  HKEY key;
  DWORD data = 0, size = sizeof(data);
  if (RegOpenKeyExA(root, key_path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  RegQueryValueExA(key, value, nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size);
  RegCloseKey(key);
  return data;
}

bool KeyExists(HKEY root, const char* key_path) {
  HKEY key;
  if (RegOpenKeyExA(root, key_path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void SetStringValue(HKEY root, const std::string& key_path, const char* value) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, key_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                           nullptr, &key, nullptr));
  RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
  RegCloseKey(key);
}

// A Delete command over findings in a scratch folder, with its own removal
// log folder and message boxes recorded.
class RemovalTest : public ::testing::Test {
 protected:
  RemovalTest() : scratch_("removal"), log_folder_(scratch_ / "Log\\Remove\\") {}

  void SetUp() override {
    CreateDirectoryA((scratch_ / "Log").c_str(), nullptr);
    CreateDirectoryA(log_folder_.c_str(), nullptr);
    SHDeleteKeyA(HKEY_CURRENT_USER, kTestKey);
  }
  void TearDown() override { SHDeleteKeyA(HKEY_CURRENT_USER, kTestKey); }

  void Add(int kind, const std::string& path, bool checked = true) {
    findings_.push_back(FoundItem{kind, path, nullptr});
    checked_.push_back(checked);
  }

  RemovalOutcome Run() {
    std::vector<RemovalRow> rows;
    for (size_t i = 0; i < findings_.size(); ++i) rows.push_back({&findings_[i], checked_[i]});
    return DeleteCheckedFindings(rows, nullptr, remedy_test::SystemFolders(), log_folder_);
  }

  // The bytes of the one removal log the run wrote.
  std::string OnlyLog() {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((log_folder_ + "*").c_str(), &data);
    std::vector<std::string> logs;
    if (find != INVALID_HANDLE_VALUE) {
      do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) logs.push_back(data.cFileName);
      } while (FindNextFileA(find, &data));
      FindClose(find);
    }
    EXPECT_EQ(1u, logs.size());
    if (logs.size() != 1) return "";
    // A fresh UUID name: 36 lower-case characters in 8-4-4-4-12 groups.
    const std::string& name = logs[0];
    EXPECT_EQ(40u, name.size()) << name;
    for (size_t i = 0; i < 36 && i < name.size(); ++i) {
      if (i == 8 || i == 13 || i == 18 || i == 23) {
        EXPECT_EQ('-', name[i]) << name;
      } else {
        EXPECT_TRUE(isdigit(name[i]) || (name[i] >= 'a' && name[i] <= 'f')) << name;
      }
    }
    EXPECT_EQ(".log", name.substr(36)) << name;
    return ReadBytes(log_folder_ + name);
  }

  ScratchFolder scratch_;
  std::string log_folder_;
  std::vector<FoundItem> findings_;
  std::vector<bool> checked_;
  BoxRecorder boxes_;
};

TEST_F(RemovalTest, NothingCheckedLeavesAnEmptyLogAndSaysSo) {
  std::string file = scratch_ / "keep.exe";
  WriteBytes(file, "MZ");
  Add(kKindFile, file, false);
  Add(kKindFolder, scratch_.path(), false);

  RemovalOutcome outcome = Run();
  EXPECT_TRUE(outcome.ran);
  EXPECT_TRUE(outcome.rows_to_remove.empty());
  EXPECT_EQ(kIdsNoItemsSelected, outcome.message_id);
  ASSERT_EQ(1u, boxes_.shown.size());
  EXPECT_EQ("No items are selected", boxes_.shown[0].text);
  EXPECT_EQ(static_cast<UINT>(MB_ICONSTOP), boxes_.shown[0].type);
  EXPECT_EQ("", OnlyLog());
  EXPECT_TRUE(Exists(file));
}

TEST_F(RemovalTest, NoLogFolderMeansNothingHappens) {
  std::string file = scratch_ / "keep.exe";
  WriteBytes(file, "MZ");
  Add(kKindFile, file);
  log_folder_ = scratch_ / "Log\\Missing\\";

  RemovalOutcome outcome = Run();
  EXPECT_FALSE(outcome.ran);
  EXPECT_TRUE(outcome.rows_to_remove.empty());
  EXPECT_EQ(0, outcome.message_id);
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_TRUE(Exists(file));
  EXPECT_FALSE(Exists(scratch_ / "Log\\Missing"));
}

// Every kind in one run, in row order, with the log compared byte for byte.
TEST_F(RemovalTest, EachKindRemovedAndLoggedInRowOrder) {
  std::string file = scratch_ / "evil.exe";
  std::string folder = scratch_ / "EvilDir";
  std::string gone_cookie = scratch_ / "user@evil[1].txt";  // already gone: counts as deleted
  std::string cookie = scratch_ / "user@evil[2].txt";
  std::string unchecked = scratch_ / "other.exe";
  WriteBytes(file, "MZ");
  WriteBytes(cookie, "c");
  WriteBytes(unchecked, "MZ");
  CreateDirectoryA(folder.c_str(), nullptr);
  CreateDirectoryA((folder + "\\sub").c_str(), nullptr);
  WriteBytes(folder + "\\sub\\a.dat", "a");
  WriteBytes(folder + "\\b.dat", "b");
  std::string key = std::string(kTestKey) + "\\Evil";
  SetStringValue(HKEY_CURRENT_USER, key, "Run1");
  SetStringValue(HKEY_CURRENT_USER, key, "Keep");
  SetStringValue(HKEY_CURRENT_USER, key + "\\Deep", "v");
  SetStringValue(HKEY_CURRENT_USER, std::string(kTestKey) + "\\Gone\\Sub", "v");

  Add(kKindFile, file);
  Add(kKindFile, unchecked, false);
  // roots are matched without regard to case
  Add(kKindRegistryValue, "hkey_current_user\\" + key + "\\Run1");
  Add(kKindRegistryKey, "HKEY_CURRENT_USER\\" + std::string(kTestKey) + "\\Gone");
  Add(kKindFolder, folder);
  Add(kKindCookie, gone_cookie);
  Add(kKindCookie, cookie);
  Add(kKindProcess, "qx_no_such_process.exe");
  Add(99, "what\\ever");

  RemovalOutcome outcome = Run();
  EXPECT_TRUE(outcome.ran);
  EXPECT_EQ((std::vector<size_t>{0, 2, 3, 4, 5, 6, 7, 8}), outcome.rows_to_remove);
  EXPECT_EQ(kIdsAllItemsDeleted, outcome.message_id);
  ASSERT_EQ(1u, boxes_.shown.size());
  EXPECT_EQ("All selected items are successfully deleted", boxes_.shown[0].text);
  EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), boxes_.shown[0].type);

  EXPECT_FALSE(Exists(file));
  EXPECT_TRUE(Exists(unchecked));
  EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, key.c_str(), "Run1"));
  EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, key.c_str(), "Keep"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, (std::string(kTestKey) + "\\Gone").c_str()));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, key.c_str()));
  EXPECT_FALSE(Exists(folder));
  EXPECT_FALSE(Exists(cookie));

  EXPECT_EQ(file + "=File\r\n" + "hkey_current_user\\" + key + "\\Run1=Registry Value\r\n" +
                "HKEY_CURRENT_USER\\" + kTestKey + "\\Gone=Registry Key\r\n" + folder +
                "=Folder\r\n" + gone_cookie + "=Cookie\r\n" + cookie + "=Cookie\r\n" +
                "qx_no_such_process.exe=Process\r\n" + "what\\ever=\r\n",
            OnlyLog());
}

TEST_F(RemovalTest, RegistryValueThatCannotBeDeletedShowsTheSystemText) {
  std::string key = std::string(kTestKey) + "\\Evil";
  SetStringValue(HKEY_CURRENT_USER, key, "Other");
  Add(kKindRegistryValue, "HKEY_CURRENT_USER\\" + key + "\\Missing");
  Add(kKindRegistryValue, "HKEY_CURRENT_USER\\" + key + "\\Other");

  RemovalOutcome outcome = Run();
  ASSERT_EQ(2u, boxes_.shown.size());
  EXPECT_EQ(SystemMessageText(ERROR_FILE_NOT_FOUND), boxes_.shown[0].text);
  EXPECT_FALSE(boxes_.shown[0].text.empty());
  EXPECT_EQ("Error", boxes_.shown[0].caption);
  EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), boxes_.shown[0].type);
  // the run went on, and a registry failure never asks for a reboot
  EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, key.c_str(), "Other"));
  EXPECT_EQ(kIdsAllItemsDeleted, outcome.message_id);
}

// A value whose own name holds "\" is removed by the name the scan kept;
// the value "b" of a sub-key "a", which the display path could also name,
// stays.
TEST_F(RemovalTest, ValueNamedWithABackslash) {
  std::string key = std::string(kTestKey) + "\\Run";
  SetStringValue(HKEY_CURRENT_USER, key, "a\\b");
  SetStringValue(HKEY_CURRENT_USER, key + "\\a", "b");
  ASSERT_TRUE(ValueExists(HKEY_CURRENT_USER, key.c_str(), "a\\b"));
  findings_.emplace_back(kKindRegistryValue, "HKEY_CURRENT_USER\\" + key + "\\a\\b", nullptr, "a\\b");
  checked_.push_back(true);

  RemovalOutcome outcome = Run();
  EXPECT_EQ(kIdsAllItemsDeleted, outcome.message_id);
  ASSERT_EQ(1u, boxes_.shown.size());  // the result only
  EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, key.c_str(), "a\\b"));
  EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, (key + "\\a").c_str(), "b"));
}

TEST_F(RemovalTest, RegistryPathsThatNameNoKeyDoNothing) {
  std::string key = std::string(kTestKey) + "\\Evil";
  SetStringValue(HKEY_CURRENT_USER, key, "Run1");
  const char* paths[] = {
      "HKEY_NOWHERE\\Software\\QxRemedyTest\\Evil\\Run1",  // unknown root
      "Software\\QxRemedyTest\\Evil\\Run1",                // no root at all
      "HKEY_CURRENT_USER\\Software\\QxRemedyTest\\NoKey\\Run1",
      "HKEY_CURRENT_USER",
  };
  for (const char* path : paths) {
    Add(kKindRegistryValue, path);
    Add(kKindRegistryKey, path);
  }
  // a key finding naming a whole root must not wipe the hive
  Add(kKindRegistryKey, "HKEY_CURRENT_USER\\");

  RemovalOutcome outcome = Run();
  // The hives are left in place and named in one message, then the result.
  ASSERT_EQ(2u, boxes_.shown.size());
  EXPECT_EQ(std::string("These items were left in place, because Windows or this program needs them:") +
                "\nHKEY_CURRENT_USER (a registry hive)\nHKEY_CURRENT_USER\\ (a registry hive)",
            boxes_.shown[0].text);
  EXPECT_EQ(kIdsAllItemsDeleted, outcome.message_id);
  EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, key.c_str(), "Run1"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Wine"));
}

TEST_F(RemovalTest, ModuleIsUnregisteredUnloadedAndDeleted) {
  std::string module = scratch_ / "evil.dll";
  ASSERT_TRUE(CopyFileA((remedy_test::ProgramFolder() + "qxtest_unreg.dll").c_str(),
                        module.c_str(), FALSE));
  std::string not_a_module = scratch_ / "fake.dll";
  WriteBytes(not_a_module, "not a module");
  Add(kKindObjectDll, module);
  Add(kKindObjectDll, not_a_module);
  Add(kKindObjectDll, scratch_ / "absent.dll");

  RemovalOutcome outcome = Run();
  EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, kTestKey, "Unregistered"));
  // The module's code ran in a helper process, never in this one.
  DWORD loaded_by = DwordValue(HKEY_CURRENT_USER, kTestKey, "LoadedBy");
  EXPECT_NE(0u, loaded_by);
  EXPECT_NE(GetCurrentProcessId(), loaded_by);
  EXPECT_FALSE(Exists(module));
  EXPECT_FALSE(Exists(not_a_module));
  EXPECT_EQ(kIdsAllItemsDeleted, outcome.message_id);
  EXPECT_EQ(module + "=Object/DLL\r\n" + not_a_module + "=Object/DLL\r\n" + scratch_.path() +
                "\\absent.dll=Object/DLL\r\n",
            OnlyLog());
}

// A module whose start-up code hangs or crashes whatever loads it, or that
// has no registration export: the removal still deletes it and goes on with
// the findings after it, and logs them all.
TEST_F(RemovalTest, HostileModuleNeitherStopsNorEntersTheRemoval) {
  for (const char* name : {"hang.dll", "crash.dll", "plain.dll"}) {
    SCOPED_TRACE(name);
    findings_.clear();
    checked_.clear();
    SHDeleteKeyA(HKEY_CURRENT_USER, kTestKey);
    std::string module = scratch_ / name;
    ASSERT_TRUE(CopyFileA((remedy_test::ProgramFolder() + "qxtest_hostile.dll").c_str(), module.c_str(),
                          FALSE));
    std::string after = scratch_ / "after.exe";
    WriteBytes(after, "later finding");
    std::string value_key = std::string(kTestKey) + "\\Run";
    SetStringValue(HKEY_CURRENT_USER, value_key, "Later");
    Add(kKindObjectDll, module);
    Add(kKindFile, after);
    Add(kKindRegistryValue, "HKEY_CURRENT_USER\\" + value_key + "\\Later");

    RemovalOutcome outcome = Run();
    DWORD loaded_by = DwordValue(HKEY_CURRENT_USER, kTestKey, "HostileLoadedBy");
    EXPECT_NE(0u, loaded_by);
    EXPECT_NE(GetCurrentProcessId(), loaded_by);
    EXPECT_FALSE(Exists(module));
    EXPECT_FALSE(Exists(after));
    EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, value_key.c_str(), "Later"));
    EXPECT_EQ(kIdsAllItemsDeleted, outcome.message_id);
    EXPECT_EQ(module + "=Object/DLL\r\n" + after + "=File\r\nHKEY_CURRENT_USER\\" + value_key +
                  "\\Later=Registry Value\r\n",
              OnlyLog());
    // The next round's log folder starts empty again.
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((log_folder_ + "*.log").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        DeleteFileA((log_folder_ + data.cFileName).c_str());
      } while (FindNextFileA(find, &data));
      FindClose(find);
    }
  }
}

// How the helper ended, for both directions; a restored module is
// registered again by the same helper process.
TEST_F(RemovalTest, RegistrationHelperResults) {
  const std::string folder = remedy_test::ProgramFolder();
  std::string good = scratch_ / "good.dll";
  ASSERT_TRUE(CopyFileA((folder + "qxtest_unreg.dll").c_str(), good.c_str(), FALSE));
  std::string hang = scratch_ / "hang.dll";
  ASSERT_TRUE(CopyFileA((folder + "qxtest_hostile.dll").c_str(), hang.c_str(), FALSE));
  std::string plain = scratch_ / "plain.dll";
  ASSERT_TRUE(CopyFileA((folder + "qxtest_hostile.dll").c_str(), plain.c_str(), FALSE));
  std::string not_a_module = scratch_ / "text.dll";
  WriteBytes(not_a_module, "not a module");

  EXPECT_EQ(ModuleRegistrationResult::kDone, RegisterModule(good));
  EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, kTestKey, "Registered"));
  EXPECT_NE(GetCurrentProcessId(), DwordValue(HKEY_CURRENT_USER, kTestKey, "LoadedBy"));
  EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, kTestKey, "Unregistered"));
  EXPECT_EQ(ModuleRegistrationResult::kDone, UnregisterModule(good));
  EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, kTestKey, "Unregistered"));

  EXPECT_EQ(ModuleRegistrationResult::kFailed, UnregisterModule(plain));
  EXPECT_EQ(ModuleRegistrationResult::kFailed, RegisterModule(not_a_module));
  EXPECT_EQ(ModuleRegistrationResult::kTimedOut, RegisterModule(hang, 1000));
  // The ended helper holds the file no longer.
  EXPECT_TRUE(DeleteFileA(hang.c_str()));
}

// Every text removal, quarantine and restore show is in the string table,
// the same as the wording a front end without the table shows, with the
// name put where it belongs.
TEST(RemedyTexts, EachIsInTheStringTableAsThePortableWordingHasIt) {
  WinRemedyHost* host = WinRemedyHost::Default();
  for (int id : {kIdsNoItemsSelected, kIdsAllItemsDeleted, kIdsNotAllItemsDeleted, kIdsReadOnlyQuestion,
                 kIdsWarningCaption, kIdsErrorCaption, kIdsScheduleError, kIdsUnknownWindows, kIdsLeftInPlace,
                 kIdsReplaceQuestion, kIdsAppCaption, kIdsPlaceDriveRoot, kIdsPlaceWindowsFolder,
                 kIdsPlaceSystemFolder, kIdsPlaceProgramFiles, kIdsPlaceCommonFiles, kIdsPlaceShellFolder,
                 kIdsPlaceStartFile, kIdsPlaceProfile, kIdsPlaceProfiles, kIdsPlaceProgramFolder, kIdsPlaceHive,
                 kIdsPlaceSystemKey, kIdsPlaceHolds}) {
    SCOPED_TRACE(id);
    const std::string text = host->Text(id, "50%s.txt");
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(host->RemedyHost::Text(id, "50%s.txt"), text);
  }
  EXPECT_EQ("50%s.txt is read olny. Do you want to delete it?", host->Text(kIdsReadOnlyQuestion, "50%s.txt"));
}

// The program's error mode is set once, at start-up, keeping what it was
// started with; running a registration helper never changes it, as other
// threads rely on it meanwhile. (Windows passes the mode on to the helper;
// Wine starts every process with its own, so that is not checked here.)
TEST_F(RemovalTest, RegistrationHelperInheritsTheErrorModeSetAtStartUp) {
  std::string good = scratch_ / "good.dll";
  ASSERT_TRUE(CopyFileA((remedy_test::ProgramFolder() + "qxtest_unreg.dll").c_str(), good.c_str(), FALSE));
  auto mode = [] {
    UINT current = SetErrorMode(0);
    SetErrorMode(current);
    return current;
  };
  const UINT before = SetErrorMode(SEM_NOGPFAULTERRORBOX);  // as a parent may start it
  SetProgramErrorMode();
  const UINT program = SEM_NOGPFAULTERRORBOX | kProgramErrorMode;
  EXPECT_EQ(program, mode());
  EXPECT_EQ(ModuleRegistrationResult::kDone, UnregisterModule(good));
  EXPECT_EQ(program, mode());
  SetErrorMode(before);
}

// Every process of the image that was found ends, and only those: a copy
// of the same program under the same name elsewhere runs on, and the
// program never ends itself.
TEST_F(RemovalTest, ProcessesOfTheFoundImageAreEnded) {
  const std::string program = remedy_test::ProgramFolder() + "qxtest_sleeper.exe";
  CreateDirectoryA((scratch_ / "found").c_str(), nullptr);
  CreateDirectoryA((scratch_ / "other").c_str(), nullptr);
  const std::string exe = scratch_ / "found\\qxtest_sleeper.exe";
  const std::string copy = scratch_ / "other\\qxtest_sleeper.exe";
  ASSERT_TRUE(CopyFileA(program.c_str(), exe.c_str(), FALSE));
  ASSERT_TRUE(CopyFileA(program.c_str(), copy.c_str(), FALSE));
  auto start = [](const std::string& program, PROCESS_INFORMATION* pi) {
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    std::string command = "\"" + program + "\"";
    ASSERT_TRUE(CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, pi));
    CloseHandle(pi->hThread);
  };
  PROCESS_INFORMATION found[2], other;
  for (PROCESS_INFORMATION& pi : found) start(exe, &pi);
  start(copy, &other);
  // the image in another case, as the system compares paths; the name as
  // the snapshot reports it
  std::string image = exe;
  CharUpperBuffA(&image[0], static_cast<DWORD>(image.size()));
  findings_.emplace_back(kKindProcess, "qxtest_sleeper.exe", nullptr, "", image);
  checked_.push_back(true);
  // the program's own image: left in place, as its folder is
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  findings_.emplace_back(kKindProcess, "win_tests.exe", nullptr, "", self);
  checked_.push_back(true);

  RemovalOutcome outcome = Run();
  for (PROCESS_INFORMATION& pi : found) {
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 20000));
    DWORD code = 1234;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(0u, code);
    if (code == STILL_ACTIVE) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
  }
  // Ended here with a code of its own: had the removal ended it, its code
  // would be 0.
  TerminateProcess(other.hProcess, 77);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(other.hProcess, 20000));
  DWORD code = 1234;
  GetExitCodeProcess(other.hProcess, &code);
  EXPECT_EQ(77u, code);
  CloseHandle(other.hProcess);
  EXPECT_EQ(kIdsAllItemsDeleted, outcome.message_id);
  // the log keeps the name
  EXPECT_EQ(
      "qxtest_sleeper.exe=Process\r\n"
      "win_tests.exe=Process left in place: this program's own folder\r\n",
      OnlyLog());
}

// A folder tree holding one read-only file, answered Yes, No or Cancel.
TEST_F(RemovalTest, ReadOnlyFileInAFolderIsAskedFor) {
  struct Case {
    int answer;
    bool read_only_left;  // and so the folders round it
  } cases[] = {{IDYES, false}, {IDNO, true}, {IDCANCEL, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    std::string root = scratch_ / "Tree";
    CreateDirectoryA(root.c_str(), nullptr);
    CreateDirectoryA((root + "\\sub").c_str(), nullptr);
    CreateDirectoryA((root + "\\empty").c_str(), nullptr);
    std::string read_only = root + "\\sub\\locked.ini";
    WriteBytes(read_only, "r");
    SetFileAttributesA(read_only.c_str(), FILE_ATTRIBUTE_READONLY);
    boxes_.shown.clear();
    boxes_.answers = {c.answer};

    CFolderRemover remover(Env::Default(), WinRemedyHost::Default());
    EXPECT_TRUE(remover.Remove(root));
    EXPECT_EQ(0u, remover.error_code());
    ASSERT_EQ(1u, boxes_.shown.size());
    EXPECT_EQ("locked.ini is read olny. Do you want to delete it?", boxes_.shown[0].text);
    EXPECT_EQ("Warning", boxes_.shown[0].caption);
    EXPECT_EQ(static_cast<UINT>(MB_YESNOCANCEL | MB_ICONQUESTION), boxes_.shown[0].type);
    EXPECT_EQ(c.read_only_left, Exists(read_only));
    EXPECT_EQ(c.read_only_left, Exists(root + "\\sub"));
    EXPECT_EQ(c.read_only_left, Exists(root));
    remedy_test::DeleteTree(root);
  }
}

// With No, everything but the kept file and the folders round it goes; with
// Cancel, nothing after the question is touched.
TEST_F(RemovalTest, FolderFindingKeepsOnlyWhatWasRefused) {
  std::string root = scratch_ / "Tree";
  CreateDirectoryA(root.c_str(), nullptr);
  CreateDirectoryA((root + "\\sub").c_str(), nullptr);
  CreateDirectoryA((root + "\\other").c_str(), nullptr);
  WriteBytes(root + "\\other\\x.dat", "x");
  WriteBytes(root + "\\top.dat", "t");
  WriteBytes(root + "\\sub\\plain.dat", "p");
  std::string read_only = root + "\\sub\\locked.ini";
  WriteBytes(read_only, "r");
  SetFileAttributesA(read_only.c_str(), FILE_ATTRIBUTE_READONLY);
  boxes_.answers = {IDNO};
  Add(kKindFolder, root);

  RemovalOutcome outcome = Run();
  EXPECT_TRUE(Exists(read_only));
  EXPECT_FALSE(Exists(root + "\\sub\\plain.dat"));
  EXPECT_FALSE(Exists(root + "\\other"));
  EXPECT_FALSE(Exists(root + "\\top.dat"));
  // a folder left behind never asks for a reboot
  EXPECT_EQ(kIdsAllItemsDeleted, outcome.message_id);
  ASSERT_EQ(2u, boxes_.shown.size());
}

// The log folders below the program folder, made here only if the program
// folder lacks them and taken away again afterwards.
class ProgramLogFolder {
 public:
  explicit ProgramLogFolder(const char* log_folder)
      : log_(remedy_test::ProgramFolder() + "Log"), folder_(LogFolderPath(log_folder)) {
    made_log_ = CreateDirectoryA(log_.c_str(), nullptr) != 0;
    made_folder_ = CreateDirectoryA(folder_.c_str(), nullptr) != 0;
  }
  ~ProgramLogFolder() {
    for (const std::string& file : NewFiles()) DeleteFileA((folder_ + file).c_str());
    if (made_folder_) RemoveDirectoryA(folder_.c_str());
    if (made_log_) RemoveDirectoryA(log_.c_str());
  }
  const std::string& path() const { return folder_; }
  // Files that were not there when the folder was taken.
  std::vector<std::string> NewFiles() {
    std::vector<std::string> files;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder_ + "*.log").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return files;
    do {
      if (before_.find(std::string("|") + data.cFileName + "|") == std::string::npos) {
        files.push_back(data.cFileName);
      }
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return files;
  }
  void Snapshot() {
    before_ = "|";
    for (const std::string& file : NewFiles()) before_ += file + "|";
  }

 private:
  std::string log_, folder_;
  bool made_log_ = false, made_folder_ = false;
  std::string before_ = "|";
};

TEST(RemedyLogTest, ScanLogInTheProgramFolderByteForByte) {
  EXPECT_EQ(remedy_test::ProgramFolder() + "Log\\Found\\", LogFolderPath(kFoundLogFolder));
  ProgramLogFolder found(kFoundLogFolder);
  found.Snapshot();
  ThreatRecord adware;
  adware.name = "Ad \xc4lpha";
  ThreatRecord trojan;
  trojan.name = "Troj";
  std::vector<FoundItem> findings = {
      {kKindProcess, "ADX.EXE", &adware},
      {kKindRegistryValue, "HKEY_CURRENT_USER\\Software\\Run\\adx", &adware},
      {kKindFile, "C:\\windows\\adx.dll", &trojan},
      {kKindObjectDll, "C:\\windows\\adx.dll", &trojan},
  };
  {
    CLogFile log;
    ASSERT_TRUE(log.Open(found.path()));
    for (const FoundItem& finding : findings) log.Write(ScanLogEntry(finding));
  }
  std::vector<std::string> files = found.NewFiles();
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ(
      "Ad \xc4lpha\r\n\tProcess\r\n\tADX.EXE\r\n"
      "Ad \xc4lpha\r\n\tRegistry Value\r\n\tHKEY_CURRENT_USER\\Software\\Run\\adx\r\n"
      "Troj\r\n\tFile\r\n\tC:\\windows\\adx.dll\r\n"
      "Troj\r\n\tObject/DLL\r\n\tC:\\windows\\adx.dll\r\n",
      ReadBytes(found.path() + files[0]));

  // a second scan gets a log of its own
  {
    CLogFile log;
    ASSERT_TRUE(log.Open(found.path()));
  }
  EXPECT_EQ(2u, found.NewFiles().size());
}

TEST(RemedyLogTest, DeleteWritesItsLogBelowTheProgramFolder) {
  ProgramLogFolder removal(kRemoveLogFolder);
  removal.Snapshot();
  BoxRecorder boxes;
  ScratchFolder scratch("programlog");
  std::string file = scratch / "adx.exe";
  WriteBytes(file, "MZ");
  FoundItem finding{kKindFile, file, nullptr};
  RemovalOutcome outcome = DeleteCheckedFindings({{&finding, true}}, nullptr, remedy_test::SystemFolders());
  EXPECT_TRUE(outcome.ran);
  EXPECT_FALSE(Exists(file));
  std::vector<std::string> files = removal.NewFiles();
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ(file + "=File\r\n", ReadBytes(removal.path() + files[0]));
}

TEST(RemedyFolderRemoverTest, ErrorsAreKeptNotShown) {
  BoxRecorder boxes;
  ScratchFolder scratch("remover");
  CFolderRemover remover(Env::Default(), WinRemedyHost::Default());
  EXPECT_EQ("No error", remover.error_text());
  EXPECT_FALSE(remover.Remove(scratch / "absent"));
  EXPECT_NE(0u, remover.error_code());
  EXPECT_EQ(SystemMessageText(remover.error_code()), remover.error_text());
  EXPECT_TRUE(boxes.shown.empty());

  // a file held open without delete sharing stops the removal with its error
  std::string root = scratch / "Tree";
  CreateDirectoryA(root.c_str(), nullptr);
  WriteBytes(root + "\\held.dat", "h");
  HANDLE held = CreateFileA((root + "\\held.dat").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  CFolderRemover second(Env::Default(), WinRemedyHost::Default());
  EXPECT_FALSE(second.Remove(root));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), second.error_code());
  CloseHandle(held);
  EXPECT_TRUE(boxes.shown.empty());
}

// A folder the remover holds while it walks it can be neither renamed nor
// removed, so no link can be put in its place; a folder that is a link is
// never held for a walk.
TEST(RemedyFolderRemoverTest, AHeldFolderCannotBeReplaced) {
  ScratchFolder scratch("hold");
  const std::string folder = scratch / "Tree";
  CreateDirectoryA(folder.c_str(), nullptr);
  {
    std::unique_ptr<FolderHold> hold = Env::Default()->HoldFolder(folder);
    ASSERT_NE(nullptr, hold);
    EXPECT_FALSE(MoveFileA(folder.c_str(), (scratch / "Moved").c_str()));
    EXPECT_FALSE(RemoveDirectoryA(folder.c_str()));
    EXPECT_TRUE(Exists(folder));
  }
  EXPECT_TRUE(MoveFileA(folder.c_str(), (scratch / "Moved").c_str()));
  EXPECT_EQ(nullptr, Env::Default()->HoldFolder(scratch / "absent"));
  WriteBytes(scratch / "file.txt", "f");
  EXPECT_EQ(nullptr, Env::Default()->HoldFolder(scratch / "file.txt"));
}

TEST(RemedyItemExistsTest, Table) {
  ScratchFolder scratch("exists");
  std::string file = scratch / "a.txt";
  WriteBytes(file, "a");
  struct Case {
    std::string path;
    bool exists;
  } cases[] = {
      {"", false},
      {"C:\\", true},
      {"Q:", true},  // short paths count as drive roots, mapped or not
      {"abc", true},
      {file, true},
      {scratch.path(), true},
      {scratch / "missing.txt", false},
      {scratch / "missing\\deeper.txt", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.exists, ItemExists(Env::Default(), c.path)) << c.path;
}

// The protected places of this machine come from its own folders: the
// system's start files, the Windows folder and the user's Documents, where
// Wine puts them.
TEST(RemedyProtectedPlacesTest, FoldersOfThisMachine) {
  ProtectedPlaces places(remedy_test::SystemFolders(), Env::Default()->ProgramFolder());
  char system[MAX_PATH], windows[MAX_PATH], documents[MAX_PATH];
  ASSERT_NE(0u, GetSystemDirectoryA(system, MAX_PATH));
  ASSERT_NE(0u, GetWindowsDirectoryA(windows, MAX_PATH));
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, documents, CSIDL_PERSONAL, FALSE));
  EXPECT_EQ("a file Windows needs to start", places.ReasonFor(kKindFile, std::string(system) + "\\KERNEL32.DLL"));
  EXPECT_EQ("a file Windows needs to start", places.ReasonFor(kKindFile, std::string(windows) + "\\explorer.exe"));
  EXPECT_EQ("the Windows folder", places.ReasonFor(kKindFolder, windows));
  EXPECT_EQ("a shell folder", places.ReasonFor(kKindFolder, documents));
  EXPECT_EQ("", places.ReasonFor(kKindFolder, std::string(documents) + "\\Evil"));
  EXPECT_EQ("this program's own folder", places.ReasonFor(kKindFile, remedy_test::ProgramFolder() + "win_tests.exe"));
}

// The hives by name, for reading and for writing alike.
TEST(RemedyRegistryPathTest, RootsByName) {
  struct Case {
    const char* name;
    HKEY root;
  } cases[] = {
      {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
      {"hkey_current_config", HKEY_CURRENT_CONFIG},
      {"Hkey_Current_User", HKEY_CURRENT_USER},
      {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
      {"HKEY_USERS", HKEY_USERS},
      {"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
      {"HKEY_DYN_DATA", HKEY_DYN_DATA},
      {"HKLM", nullptr},
      {"HKEY_LOCAL_MACHINE-", nullptr},
      {"HKEY_LOCAL-MACHINE", nullptr},
      {"", nullptr},
  };
  WinRegistrySource registry;
  for (const Case& c : cases) {
    RegKey key = 0;
    bool found = registry.Root(c.name, &key);
    EXPECT_EQ(c.root != nullptr, found) << c.name;
    if (found) {
      EXPECT_EQ(c.root, reinterpret_cast<HKEY>(key)) << c.name;
    }
  }
}

}  // namespace
