// Putting a new database in place under Wine: the replacing rename and the
// 9x family's renames, and a process killed in the middle of swapping,
// after which a whole database and a whole version are always there.
#include <windows.h>

#include <string>

#include "base/env.h"
#include "base/win/file_replace.h"
#include "db/path_variables.h"
#include "db/payload_writer.h"
#include "db/threat_database.h"
#include "gtest/gtest.h"
#include "update/installed_version.h"

namespace {

class SwapFolder : public testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    static int counter = 0;
    folder_ = std::string(temp) + "qx_swap_" + std::to_string(GetCurrentProcessId()) + "_" +
              std::to_string(++counter) + "\\";
    CreateDirectoryA(folder_.c_str(), nullptr);
  }
  void TearDown() override {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder_ + "*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do DeleteFileA((folder_ + found.cFileName).c_str());
      while (FindNextFileA(find, &found));
      FindClose(find);
    }
    RemoveDirectoryA(folder_.c_str());
  }
  std::string Read(const std::string& name) {
    std::string s;
    return Env::Default()->ReadFileToString(folder_ + name, &s) ? s : "<missing>";
  }
  void Write(const std::string& name, const std::string& data) {
    ASSERT_TRUE(Env::Default()->WriteFileAtomically(folder_ + name, data));
  }

  std::string folder_;
};

std::string DatabaseImage(const std::string& threat_name, size_t items) {
  Payload payload;
  ThreatRecord t;
  t.name = threat_name;
  payload.threats.push_back(t);
  for (size_t i = 0; i < items; ++i) {
    PayloadItem item;
    item.path = "%WinDir%\\" + threat_name + std::to_string(i) + ".dll";
    payload.sections[kSectionB].items.push_back(item);
  }
  std::string image, error;
  EXPECT_TRUE(EncodeDatabaseImage(WritePayload(payload), &image, &error)) << error;
  return image;
}

TEST_F(SwapFolder, RenamesWithoutReplacingRenamePutTheOldFileBackOnFailure) {
  const struct Case {
    const char* what;
    bool has_new, has_old, hold_old;
    bool replaced;
  } cases[] = {
      {"over an old file", true, true, false, true},
      {"with no old file", true, false, false, true},
      {"new file missing", false, true, false, false},
      {"old file held open", true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileA((folder_ + "new").c_str());
    DeleteFileA((folder_ + "old").c_str());
    if (c.has_new) Write("new", "new contents");
    if (c.has_old) Write("old", "old contents");
    HANDLE holder = INVALID_HANDLE_VALUE;
    if (c.hold_old)
      holder = CreateFileA((folder_ + "old").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(ReplaceFileByRenames(folder_ + "new", folder_ + "old"), c.replaced);
    if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
    EXPECT_EQ(Read("old"), c.replaced ? "new contents" : (c.has_old ? "old contents" : "<missing>"));
    EXPECT_EQ(Read("new"), c.replaced || !c.has_new ? "<missing>" : "new contents");
    EXPECT_EQ(Read("old.~old"), "<missing>");  // nothing left aside
  }
}

// The swapping process is killed at moments spread over its work; each time
// vizuz.dat loads as one of the two databases and dbinfo.dat holds one of
// the two versions, whole.
TEST_F(SwapFolder, KilledDuringTheSwapLeavesAWholeDatabaseAndVersion) {
  const std::string a = DatabaseImage("Alpha", 4000);
  const std::string b = DatabaseImage("Beta", 4000);
  Write("a.dat", a);
  Write("b.dat", b);
  Write("vizuz.dat", a);
  Write("dbinfo.dat", "1");
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string bin(exe);
  bin.resize(bin.rfind('\\') + 1);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    std::string command = "\"" + bin + "qxtest_swap.exe\" " + folder_;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION swapper = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &swapper));
    // It has swapped once the second version shows; then it goes on a
    // little, a different while each round, so that the kills fall at
    // different points of its work (the delay only spreads them; nothing
    // waits on it).
    DWORD start = GetTickCount();
    bool swapped = false;
    while (!(swapped = Read("dbinfo.dat") == "2") && GetTickCount() - start < 30000) Sleep(5);
    if (swapped) Sleep(3 + 7 * round);
    TerminateProcess(swapper.hProcess, 1);
    WaitForSingleObject(swapper.hProcess, 30000);
    CloseHandle(swapper.hThread);
    CloseHandle(swapper.hProcess);
    ASSERT_TRUE(swapped) << "the swapping helper never put the second database in place";

    FolderMap no_folders;
    CThreatDatabase db(&no_folders);
    ASSERT_EQ(db.LoadFile(folder_ + "vizuz.dat"), 1) << db.LastError();
    ASSERT_EQ(db.Threats().size(), 2u);  // the built-in one and the file's
    EXPECT_TRUE(db.Threats()[1]->name == "Alpha" || db.Threats()[1]->name == "Beta") << db.Threats()[1]->name;
    std::string version = Read("dbinfo.dat");
    EXPECT_TRUE(version == "1" || version == "2") << version;
    EXPECT_EQ(ReadInstalledVersion(Env::Default(), folder_), static_cast<uint32_t>(std::stoi(version)));
    Write("dbinfo.dat", "1");
  }
}

}  // namespace
