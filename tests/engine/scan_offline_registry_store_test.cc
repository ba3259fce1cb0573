// The registry of a volume that is not running as removal sees it: a
// deletion shows at once in every view of the key (a merged class key loses
// it from both hives), reaches the files only at Commit, and a hive that may
// not be changed refuses with its reason. Native only: hives through libhivex.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "base/env.h"
#include "base/posix/drive_map.h"
#include "remedy/posix/offline_remedy_host.h"
#include "remedy/registry_items.h"
#include "scan/posix/offline_registry_store.h"
#include "scan/posix/offline_volume.h"
#include "tests/engine/hive_fixture.h"

namespace {

namespace fs = std::filesystem;

const char kUserHive[] = "/Documents and Settings/bob/NTUSER.DAT";

class OfflineRegistryStoreTest : public testing::Test {
 protected:
  // Builds a scratch volume with SOFTWARE, SYSTEM and bob's NTUSER.DAT. ProfileList ties
  // S-1-5-21-9 to bob's folder, and CLSID {BAD} exists both in the machine's Classes and the
  // user's Software\Classes, so HKEY_CLASSES_ROOT merges the two. Run holds two values so that
  // deleting A can be told apart from B surviving. The writers live in their own block, so they
  // are destroyed before the drive is mapped.
  OfflineRegistryStoreTest() {
    // mkdtemp fills in the X's in place, so the pattern must be a writable array; root_ gets a
    // fresh folder each test.
    char pattern[] = "/tmp/qxstoreXXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ + "/WINDOWS/system32/config");
    fs::create_directories(root_ + "/Documents and Settings/bob");
    {
      hivetest::HiveWriter software(root_ + "/WINDOWS/system32/config/SOFTWARE");
      hivetest::HiveWriter system(root_ + "/WINDOWS/system32/config/SYSTEM");
      hivetest::HiveWriter user(root_ + kUserHive);
      EXPECT_TRUE(software.String("Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-9",
                                  "ProfileImagePath", "C:\\Documents and Settings\\bob", 2));
      EXPECT_TRUE(software.String("Classes\\CLSID\\{BAD}", "", "machine"));
      EXPECT_TRUE(software.String("Classes\\CLSID\\{GOOD}", "", "machine"));
      EXPECT_TRUE(user.String("Software\\Classes\\CLSID\\{BAD}\\Sub", "", "user"));
      EXPECT_TRUE(user.String("Software\\Run", "A", "a.exe"));
      EXPECT_TRUE(user.String("Software\\Run", "B", "b.exe"));
      EXPECT_TRUE(system.Dword("Select", "Current", 1));
      // The && stops at the first Commit that fails, so hives after it are not written.
      EXPECT_TRUE(software.Commit() && system.Commit() && user.Commit());
    }
    ProcessDriveMap().Add('C', root_);
  }
  // Gives the user hive owner permissions back before removing the tree, since the refusal test
  // leaves it read-only.
  ~OfflineRegistryStoreTest() override {
    ProcessDriveMap().Remove('C');
    std::error_code ec;
    fs::permissions(root_ + kUserHive, fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }

  // Opens the root as an offline volume and fails the test if it does not open or reports any
  // problem. A new volume reads the hives as they are on disk now, which is how the tests see
  // whether Commit wrote anything.
  std::unique_ptr<OfflineVolume> OpenVolume() {
    std::vector<std::string> problems;
    std::string error;
    std::unique_ptr<OfflineVolume> volume = OfflineVolume::Open(root_, &problems, &error);
    EXPECT_TRUE(volume != nullptr && problems.empty()) << error;
    return volume;
  }
  HiveEditRules Rules() const {
    HiveEditRules rules;
    rules.volume_root = root_;
    rules.copy_folder = root_ + "/copies";
    return rules;
  }
  // Names of the sub-keys of a display path, in EnumKey order, asking for index 0, 1, … until
  // EnumKey returns false; empty if the key does not open. The key is closed before returning.
  static std::vector<std::string> SubKeys(RegistryStore* store, const std::string& display) {
    std::vector<std::string> names;
    RegKey key = 0;
    if (OpenKeyPath(store, display, KeyAccess::kRead, &key) != 0) return names;
    std::string name;
    for (uint32_t i = 0; store->EnumKey(key, i, &name); ++i) names.push_back(name);
    store->Close(key);
    return names;
  }

  std::string root_;
};

// The store is made for user 0, bob, the only profile, so HKEY_CURRENT_USER and
// HKEY_USERS\S-1-5-21-9 both reach his NTUSER.DAT; the cases below check both spellings.
TEST_F(OfflineRegistryStoreTest, DeletionsShowAtOnceInEveryViewAndReachTheHivesAtCommit) {
  std::unique_ptr<OfflineVolume> volume = OpenVolume();
  ASSERT_TRUE(volume);
  OfflineRegistryStore store(volume.get(), Rules());
  store.SetCurrentUser(0, true);
  OfflineRemedyHost host("C:\\WINDOWS", nullptr, "");

  // Deleted through the merged view: the cases expect {BAD} gone from both hives' Classes and its
  // user-only Sub key gone too, while {GOOD} stays.
  DeleteRegistryKey(&store, "HKEY_CLASSES_ROOT\\CLSID\\{BAD}");
  EXPECT_TRUE(DeleteRegistryValue(&store, &host, {"HKEY_CURRENT_USER\\Software\\Run", "A"}));
  struct Case {
    const char* display;
    bool there;
  } cases[] = {
      {"HKEY_CLASSES_ROOT\\CLSID\\{BAD}", false},
      {"HKEY_CLASSES_ROOT\\CLSID\\{BAD}\\Sub", false},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{BAD}", false},
      {"HKEY_CURRENT_USER\\Software\\Classes\\CLSID\\{BAD}", false},
      {"HKEY_USERS\\S-1-5-21-9\\Software\\Classes\\CLSID\\{BAD}", false},
      {"HKEY_CLASSES_ROOT\\CLSID\\{GOOD}", true},
      {"HKEY_CURRENT_USER\\Software\\Run", true},
  };
  for (const Case& c : cases) EXPECT_EQ(RegistryKeyExists(&store, c.display), c.there) << c.display;
  // Enumerating the merged CLSID must hide the deleted key as well, not only lookups by name.
  EXPECT_EQ(SubKeys(&store, "HKEY_CLASSES_ROOT\\CLSID"), std::vector<std::string>{"{GOOD}"});
  uint32_t type = 0;
  std::string data;
  EXPECT_FALSE(ReadRegistryValue(&store, {"HKEY_CURRENT_USER\\Software\\Run", "A"}, &type, &data));
  EXPECT_TRUE(ReadRegistryValue(&store, {"HKEY_CURRENT_USER\\Software\\Run", "B"}, &type, &data));
  // Nothing is put back or made offline.
  EXPECT_FALSE(WriteRegistryValue(&store, {"HKEY_CURRENT_USER\\Software\\Run", "C"}, 1, "c"));
  EXPECT_FALSE(CreateRegistryKey(&store, "HKEY_CURRENT_USER\\Software\\New"));

  // The files are as they were until Commit.
  {
    // A second store over a freshly opened volume reads the files; {BAD} still being there shows
    // the first store holds its deletions in memory only.
    std::unique_ptr<OfflineVolume> unchanged = OpenVolume();
    OfflineRegistryStore fresh(unchanged.get(), Rules());
    fresh.SetCurrentUser(0, true);
    EXPECT_TRUE(RegistryKeyExists(&fresh, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{BAD}"));
  }
  std::vector<std::string> problems;
  store.Commit(&problems);
  EXPECT_TRUE(problems.empty());
  // One copy for each hive the deletions touched: SOFTWARE and bob's NTUSER.DAT, not SYSTEM.
  EXPECT_EQ(store.Copies().size(), 2u);

  // Reopened after Commit, every case must answer as the live store did before it.
  std::unique_ptr<OfflineVolume> written = OpenVolume();
  OfflineRegistryStore after(written.get(), Rules());
  after.SetCurrentUser(0, true);
  for (const Case& c : cases) EXPECT_EQ(RegistryKeyExists(&after, c.display), c.there) << c.display;
  EXPECT_FALSE(ReadRegistryValue(&after, {"HKEY_CURRENT_USER\\Software\\Run", "A"}, &type, &data));
  EXPECT_TRUE(ReadRegistryValue(&after, {"HKEY_CURRENT_USER\\Software\\Run", "B"}, &type, &data));
}

TEST_F(OfflineRegistryStoreTest, HiveThatMayNotBeChangedRefusesWithItsReason) {
  // The hive is made read-only; before keeps its bytes so the end of the test can show nothing was
  // written.
  fs::permissions(root_ + kUserHive, fs::perms::owner_read);
  std::string before;
  ASSERT_TRUE(Env::Default()->ReadFileToString(root_ + kUserHive, &before));
  std::unique_ptr<OfflineVolume> volume = OpenVolume();
  ASSERT_TRUE(volume);
  OfflineRegistryStore store(volume.get(), Rules());
  store.SetCurrentUser(0, true);
  OfflineRemedyHost host("C:\\WINDOWS", nullptr, "");

  // Refused at once, as the hive holding the value may not be changed.
  EXPECT_FALSE(DeleteRegistryValue(&store, &host, {"HKEY_CURRENT_USER\\Software\\Run", "A"}));
  DeleteRegistryKey(&store, "HKEY_CLASSES_ROOT\\CLSID\\{BAD}");  // its user half is in the same hive
  std::vector<std::string> problems;
  store.Commit(&problems);
  // The reason names the hive by its Windows path on the mapped C: drive.
  const std::string why = "C:\\Documents and Settings\\bob\\NTUSER.DAT is a read-only file: it is not changed";
  EXPECT_EQ(store.Refusals(), std::vector<std::string>{why});
  // The value that stayed gives the same reason.
  EXPECT_EQ(store.WhyLeft("HKEY_CURRENT_USER\\Software\\Run", "A"), why);
  EXPECT_TRUE(RegistryKeyExists(&store, "HKEY_CLASSES_ROOT\\CLSID\\{BAD}\\Sub"));
  // The machine's half of the merged key stays with the user's: no hive
  // was copied or written.
  EXPECT_TRUE(RegistryKeyExists(&store, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{BAD}"));
  EXPECT_TRUE(store.Copies().empty());
  std::string after;
  ASSERT_TRUE(Env::Default()->ReadFileToString(root_ + kUserHive, &after));
  EXPECT_TRUE(after == before);
}

}  // namespace
#endif  // _WIN32
