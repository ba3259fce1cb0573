// The passes of a scan of every user over a volume the test lays out with
// hives of its own: which profiles are scanned, and what a later pass keeps
// of the choice the first one scanned whole. Native only: hives through
// libhivex.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "remedy/posix/volume_profiles.h"
#include "scan/posix/offline_volume.h"
#include "scan/memory_registry.h"
#include "tests/engine/hive_fixture.h"

namespace {

namespace fs = std::filesystem;

// Each SID appended to this path under SOFTWARE becomes a profile entry whose ProfileImagePath
// names the user's folder on drive C:.
const char kProfileList[] = "Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\";

// A volume with the profiles ann and bob.
class ProfilePassesTest : public testing::Test {
 protected:
  // Lays out ann with SID suffix 1001 and bob with 1002, each with an NTUSER.DAT holding
  // Software\Run and a ProfileList entry, plus a SYSTEM hive with Select\Current, then opens the
  // volume.
  ProfilePassesTest() {
    char pattern[] = "/tmp/qxpassXXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ + "/WINDOWS/system32/config");
    hivetest::HiveWriter software(root_ + "/WINDOWS/system32/config/SOFTWARE");
    hivetest::HiveWriter system(root_ + "/WINDOWS/system32/config/SYSTEM");
    int sid = 1001;
    for (const char* name : {"ann", "bob"}) {
      const std::string folder = std::string("Documents and Settings/") + name;
      fs::create_directories(root_ + "/" + folder);
      hivetest::HiveWriter user(root_ + "/" + folder + "/NTUSER.DAT");
      EXPECT_TRUE(user.String("Software\\Run", "x", "y") && user.Commit());
      EXPECT_TRUE(software.String(kProfileList + std::string("S-1-5-21-7-") + std::to_string(sid++),
                                  "ProfileImagePath", std::string("C:\\Documents and Settings\\") + name, 2));
    }
    EXPECT_TRUE(system.Dword("Select", "Current", 1));
    EXPECT_TRUE(software.Commit() && system.Commit());
    std::vector<std::string> problems;
    std::string error;
    volume_ = OfflineVolume::Open(root_, &problems, &error);
    EXPECT_TRUE(volume_ != nullptr) << error;
  }
  // Releases the volume before the folder it reads is removed.
  ~ProfilePassesTest() override {
    volume_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  std::string root_;
  std::unique_ptr<OfflineVolume> volume_;
};

TEST_F(ProfilePassesTest, ChoosesTheProfileAskedForOrEveryOne) {
  ASSERT_TRUE(volume_ != nullptr);
  VolumeProfiles profiles(volume_.get());
  struct Case {
    std::string user;
    bool chosen;
    std::vector<int> passes;
    std::string error;
  } cases[] = {
      {"", true, {0, 1}, ""},
      {"BOB", true, {1}, ""},
      {"carol", false, {}, "no profile carol on V: (profiles: ann, bob)"},
  };
  // An empty user chooses both profiles as passes 0 and 1; "BOB" finds bob though the case
  // differs; an unknown user fails, chooses nothing and names the profiles that can be read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    std::vector<int> passes;
    std::string error;
    EXPECT_EQ(ChooseProfiles(&profiles, c.user, "V:", &passes, &error), c.chosen);
    EXPECT_EQ(passes, c.passes);
    EXPECT_EQ(error, c.error);
  }

  // A volume whose profiles cannot be read is scanned once, as the machine.
  fs::remove(root_ + "/Documents and Settings/ann/NTUSER.DAT");
  fs::remove(root_ + "/Documents and Settings/bob/NTUSER.DAT");
  std::vector<std::string> problems;
  std::string error;
  // ProfileList still names both users, but with their NTUSER.DAT files gone none can be read: an
  // empty user then gives the single pass -1, the machine, and a named user fails with a message
  // of its own.
  std::unique_ptr<OfflineVolume> bare = OfflineVolume::Open(root_, &problems, &error);
  ASSERT_TRUE(bare != nullptr) << error;
  VolumeProfiles none(bare.get());
  std::vector<int> passes;
  EXPECT_TRUE(ChooseProfiles(&none, "", "V:", &passes, &error));
  EXPECT_EQ(passes, std::vector<int>{-1});
  EXPECT_FALSE(ChooseProfiles(&none, "ann", "V:", &passes, &error));
  EXPECT_EQ(error, "no profile ann on V: (it has none that can be read)");
}

// The first pass scans the whole choice; a later one the profile's own
// roots and the folders not scanned yet, and the keys it drops are closed.
TEST(ProfilePassRulesTest, LaterPassesKeepWhatIsTheProfilesOwn) {
  // Only HKEY_LOCAL_MACHINE\SOFTWARE and HKEY_CURRENT_USER\Software are opened as owned keys; the
  // other two roots are hive tops, so OpenKeys counts just those two.
  MemoryRegistry registry;
  ASSERT_TRUE(registry.AddKey("HKEY_LOCAL_MACHINE\\SOFTWARE") && registry.AddKey("HKEY_CURRENT_USER\\Software"));
  // Collects, across both cases, the folders each pass has scanned, so the later pass sees what
  // the first one covered.
  std::vector<std::string> scanned;
  const std::vector<std::string> roots = {"HKEY_LOCAL_MACHINE\\SOFTWARE", "HKEY_CURRENT_USER\\Software",
                                          "HKEY_CLASSES_ROOT", "HKEY_USERS"};
  struct Case {
    bool first;
    std::vector<std::string> folders;
    std::vector<std::string> kept_roots;
    std::vector<std::string> kept_folders;
    int open_keys;  // of the two the options opened
  } cases[] = {
      {true, {"C:", "C:\\WINDOWS"}, roots, {"C:", "C:\\WINDOWS"}, 2},
      {false,
       {"c:", "C:\\Documents and Settings\\bob"},
       {"HKEY_CURRENT_USER\\Software", "HKEY_CLASSES_ROOT"},
       {"C:\\Documents and Settings\\bob"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first ? "first" : "later");
    ScanOptions options;
    options.registry = &registry;
    // A root name is split at its first backslash: the part before names the hive top, and any
    // rest is opened below it and marked owned, so the options must close it.
    for (const std::string& name : roots) {
      ScanRegistryRoot root;
      root.displayName = name;
      const size_t slash = name.find('\\');
      RegKey top = 0;
      ASSERT_TRUE(registry.Root(name.substr(0, slash), &top)) << name;
      root.key = top;
      if (slash != std::string::npos) {
        ASSERT_TRUE(registry.Open(top, name.substr(slash + 1), &root.key)) << name;
        root.owned = true;
      }
      options.registryRoots.push_back(root);
    }
    options.folders = c.folders;
    // The first pass keeps every root and folder and records the folders. The later pass keeps
    // only the HKEY_CURRENT_USER and HKEY_CLASSES_ROOT roots, closing the dropped owned SOFTWARE
    // key, and drops "c:" because "C:" was already scanned, whatever the case.
    KeepPassOwnChoice(c.first, &options, &scanned);
    std::vector<std::string> kept;
    for (const ScanRegistryRoot& root : options.registryRoots) kept.push_back(root.displayName);
    EXPECT_EQ(kept, c.kept_roots);
    EXPECT_EQ(options.folders, c.kept_folders);
    EXPECT_EQ(registry.OpenKeys(), c.open_keys);
    // Clear closes whatever owned keys the pass kept, so none stay open between cases.
    options.Clear();
    EXPECT_EQ(registry.OpenKeys(), 0);
  }
  // Only the folder the later pass kept is appended after the first pass's two.
  EXPECT_EQ(scanned, (std::vector<std::string>{"C:", "C:\\WINDOWS", "C:\\Documents and Settings\\bob"}));
}

}  // namespace
#endif  // _WIN32
