// quellix-scan.exe --all-users on Wine: the logged-on user's profile through
// its hive under HKEY_USERS, a second profile of ProfileList through its
// NTUSER.DAT loaded for its pass (a hive saved by Wine's own RegSaveKey,
// the only kind its RegLoadKey reads), a profile without a hive named on
// standard error. Wine drops what is changed in a hive it loaded once it is
// unloaded, so cleaning is checked in the logged-on user's hive.
#include <windows.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/env.h"
#include "base/json.h"
#include "base/text.h"
#include "db/item_index.h"
#include "db/payload_writer.h"
#include "scan/win/user_profiles.h"
#include "tests/win/remedy_test_util.h"
#include "tests/win/run_captured.h"
#include "tests/win/scan_json.h"

namespace {

using remedy_test::DeleteTree;

const char kProfileList[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
const char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

void EnablePrivilege(const char* name) {
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid))
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  CloseHandle(token);
}

bool SetString(HKEY root, const std::string& key, const std::string& name, const std::string& data) {
  return SHSetValueA(root, key.c_str(), name.c_str(), REG_SZ, data.c_str(), static_cast<DWORD>(data.size() + 1)) ==
         ERROR_SUCCESS;
}

bool ValueThere(HKEY root, const std::string& key, const std::string& name) {
  return SHGetValueA(root, key.c_str(), name.c_str(), nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

class AllUsersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    id_ = std::to_string(GetCurrentProcessId());
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    root_ = std::string(temp) + "qxallusers" + id_;
    DeleteTree(root_);
    program_ = root_ + "\\prog\\";
    for (const std::string& folder : {root_, program_, program_ + "Log", program_ + "Log\\Remove",
                                      program_ + "Quarantine", root_ + "\\second", root_ + "\\hiveless"})
      CreateDirectoryA(folder.c_str(), nullptr);
    const std::string bin = Env::Default()->ProgramFolder();
    for (const char* name : {"quellix-scan.exe", "compress.dll", "enc_dec.dll"})
      ASSERT_TRUE(CopyFileA((bin + name).c_str(), (program_ + name).c_str(), FALSE)) << name;

    first_run_ = "QxFirstRun" + id_;
    second_run_ = "QxSecondRun" + id_;
    second_sid_ = "S-1-5-21-1111-2222-3333-" + id_;
    hiveless_sid_ = "S-1-5-21-1111-2222-4444-" + id_;
    ASSERT_TRUE(SetString(HKEY_CURRENT_USER, kRun, first_run_, "first.exe"));

    // The second user's hive: a tree of the test's own, saved as Wine saves
    // hives, with the user's Run value in it.
    const std::string source = "Software\\QxHiveSource" + id_;
    ASSERT_TRUE(SetString(HKEY_CURRENT_USER, source + "\\" + kRun, second_run_, "second.exe"));
    EnablePrivilege("SeBackupPrivilege");
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, source.c_str(), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    LONG saved = RegSaveKeyA(key, (root_ + "\\second\\NTUSER.DAT").c_str(), nullptr);
    RegCloseKey(key);
    SHDeleteKeyA(HKEY_CURRENT_USER, source.c_str());
    ASSERT_EQ(saved, ERROR_SUCCESS);

    ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, std::string(kProfileList) + "\\" + second_sid_, "ProfileImagePath",
                          root_ + "\\second"));
    ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, std::string(kProfileList) + "\\" + hiveless_sid_,
                          "ProfileImagePath", root_ + "\\hiveless"));
  }

  void TearDown() override {
    if (id_.empty()) return;
    SHDeleteValueA(HKEY_CURRENT_USER, kRun, first_run_.c_str());
    for (const std::string& sid : {second_sid_, hiveless_sid_})
      SHDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kProfileList) + "\\" + sid).c_str());
    DeleteTree(root_);
  }

  // A database naming the given Run values.
  void Database(const std::vector<std::string>& values) {
    Payload payload;
    ThreatRecord pest;
    pest.name = "Pest";
    payload.threats.push_back(pest);
    for (const std::string& value : values)
      payload.sections[kSectionE].items.push_back({Crc32(UpperCase(value)), 0, "", value});
    std::string image, error;
    ASSERT_TRUE(EncodeDatabaseImage(WritePayload(payload), &image, &error)) << error;
    ASSERT_TRUE(Env::Default()->WriteFileAtomically(program_ + "vizuz.dat", image));
  }

  std::string Command(const std::string& rest) const {
    return "\"" + program_ + "quellix-scan.exe\" --registry HKEY_CURRENT_USER\\" + kRun + " --all-users --json " +
           rest;
  }

  // What each user's pass found ("NAME: PATH outcome"), in the order of the
  // users.
  static std::vector<std::string> Found(const std::string& json) {
    std::vector<std::string> out;
    JsonValue doc;
    std::string error;
    EXPECT_TRUE(ParseJson(json, &doc, &error)) << error << "\n" << json;
    const JsonValue* users = doc.Find("users");
    if (users == nullptr) return out;
    for (const JsonValue& user : users->Items()) {
      for (const ScanFinding& f : FindingsOf(user)) {
        std::string line = user.Find("user")->AsString() + ": " + f.path;
        if (!f.outcome.empty()) line += " " + f.outcome;
        out.push_back(line);
      }
    }
    return out;
  }

  bool HiveLeftLoaded() const {
    for (DWORD i = 0;; ++i) {
      char name[256];
      DWORD size = sizeof(name);
      if (RegEnumKeyExA(HKEY_USERS, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return false;
      if (std::string(name).find(second_sid_) != std::string::npos) return true;
    }
  }

  std::string id_, root_, program_, first_run_, second_run_, second_sid_, hiveless_sid_;
};

TEST_F(AllUsersTest, EachProfileIsScannedAsItsOwnUser) {
  const std::string run = "HKEY_CURRENT_USER\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN\\";
  char user[256];
  DWORD size = sizeof(user);
  ASSERT_TRUE(GetUserNameA(user, &size));
  const std::string me = user, second = "second";
  struct {
    const char* why;
    std::vector<std::string> names;  // in the database
    const char* cleaning;
    int exit_code;
    std::vector<std::string> found;
  } cases[] = {
      {"a scan reaches the second profile's Run key", {first_run_, second_run_}, "", 1,
       {me + ": " + run + first_run_, second + ": " + run + second_run_}},
      {"nothing found while a profile could not be scanned", {"QxNothing" + id_}, "", 3, {}},
      {"cleaning acts in each user's hive", {first_run_, second_run_}, "--remove", 4,
       {me + ": " + run + first_run_ + " removed", second + ": " + run + second_run_ + " removed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Database(c.names);
    std::string out, err;
    EXPECT_EQ(RunCaptured(Command(c.cleaning), &out, &err), c.exit_code) << err << out;
    EXPECT_EQ(Found(out), c.found) << out;
    // The profile without a hive is named, the rest scanned.
    EXPECT_NE(err.find(root_ + "\\hiveless\\NTUSER.DAT"), std::string::npos) << err;
    EXPECT_FALSE(HiveLeftLoaded());
  }
  EXPECT_FALSE(ValueThere(HKEY_CURRENT_USER, kRun, first_run_));
}

// Wine has no SYSTEM account: what makes a run say that it scans SYSTEM's
// own profile only is checked on the accounts' SIDs, and a run as a person
// says nothing of it.
TEST(AllUsersAccounts, OnlyTheSystemsOwnAccountsAreServiceAccounts) {
  struct {
    const char* sid;
    bool service;
  } cases[] = {{"S-1-5-18", true},  {"S-1-5-19", true}, {"S-1-5-20", true},
               {"S-1-5-21-0-0-0-1000", false}, {"S-1-5-180", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsServiceAccount(c.sid), c.service) << c.sid;
  const std::string me = ProcessAccountSid();
  EXPECT_EQ(me.compare(0, 9, "S-1-5-21-"), 0) << me;
  std::vector<std::string> problems;
  bool listed = false;
  for (const UserProfile& profile : MachineProfiles(&problems)) listed = listed || profile.sid == me;
  EXPECT_TRUE(listed) << "the logged-on user's profile is in the list";
}

}  // namespace
