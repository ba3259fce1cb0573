// The registry walk over an in-memory tree, which stands in for the registry
// because the native platform has none (tests/win walks Wine's registry).
#include <gtest/gtest.h>

#include "scan/registry_name.h"
#include "scan/scan_driver.h"
#include "scan/scan_options.h"
#include "tests/engine/scan_test_util.h"
#include "vault/ignore_list.h"

namespace {

using scantest::DbBuilder;
using scantest::Describe;
using scantest::TestPlatform;
using Strings = std::vector<std::string>;

const char kRun[] = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class RegistryWalkTest : public ::testing::Test {
 protected:
  RegistryWalkTest() : db_(&folders_), platform_(db_.PathVariables()) {}

  // Walks one root given by display name.
  void Walk(const std::string& root) {
    ASSERT_TRUE(builder_.Load(&db_)) << db_.LastError();
    RegKey key = 0;
    bool owned = false;
    ASSERT_TRUE(OpenRegistryPath(&platform_.registry, root, &key, &owned)) << root;
    ScanSetup setup;
    setup.database = &db_;
    setup.ignoreList = &ignore_;
    setup.options = &options_;
    setup.platform = &platform_;
    setup.found = &found_;
    setup.pauses = false;
    ScanDriver driver(setup);
    driver.WalkRegistry(key, root);
    driver.CopyStatus(&status_);
    if (owned) platform_.registry.Close(key);
    EXPECT_EQ(platform_.registry.OpenKeys(), 0);
  }

  FolderMap folders_;
  CThreatDatabase db_;
  DbBuilder builder_;
  TestPlatform platform_;
  CIgnoreList ignore_;
  ScanOptions options_;
  FoundList found_;
  ScanStatus status_;
};

TEST_F(RegistryWalkTest, RunKeyAndItsValues) {
  int key = builder_.Threat("RunKey");
  int value = builder_.Threat("Updater");
  int default_value = builder_.Threat("DefaultValue");
  builder_.Item(kSectionE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", key);
  builder_.Item(kSectionE, "CurrentVersion\\Run\\Updater", value);
  // Would match "...\RUN\" if the default value were looked up.
  builder_.Item(kSectionE, "CurrentVersion\\Run\\", default_value);
  // Value data is never read.
  builder_.Item(kSectionE, "evil.exe", value);
  platform_.registry.SetValue(kRun, "", "c:\\evil.exe");
  platform_.registry.SetValue(kRun, "Updater", "c:\\evil.exe");

  Walk(kRun);

  EXPECT_EQ(Describe(found_), (Strings{
      "3 RunKey HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN",
      "2 Updater HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN\\Updater",
  }));
  // The key and both values, the default one included.
  EXPECT_EQ(status_.totalScanned, 3);
  EXPECT_EQ(status_.keysProcessed, 3);
  EXPECT_EQ(status_.keysInfected, 2);
  EXPECT_EQ(status_.currentItem,
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN\\Updater");
}

// A value's own name travels with the finding, so the removal never has to
// guess it from the display path: here a name that holds "\\" and the
// value "b" of a sub-key "a", which the same display path would name.
TEST_F(RegistryWalkTest, ValueFindingsKeepTheirOwnName) {
  int threat = builder_.Threat("Slash");
  builder_.Item(kSectionE, "Run\\a\\b", threat);
  platform_.registry.SetValue(kRun, "a\\b", "x");
  platform_.registry.SetValue(std::string(kRun) + "\\a", "b", "x");

  Walk(kRun);

  ASSERT_EQ(found_.size(), 2u);
  const std::string run = "HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN";
  // The sub-tree comes before the key's own values; key names are upper
  // case, value names as enumerated.
  EXPECT_EQ(found_[0].path, run + "\\A\\b");
  EXPECT_EQ(found_[1].path, run + "\\a\\b");
  RegistryValueName sub = ValueOfFinding(found_[0]);
  RegistryValueName own = ValueOfFinding(found_[1]);
  EXPECT_EQ(sub.key, "HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN\\A");
  EXPECT_EQ(sub.name, "b");
  EXPECT_EQ(own.key, "HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN");
  EXPECT_EQ(own.name, "a\\b");
}

// The one parse of a display path, for where no name was kept.
TEST(RegistryNameTest, DisplayPathsAndKeptNames) {
  struct Case {
    const char* path;
    const char* kept;
    const char* key;
    const char* name;
  } cases[] = {
      {"HKEY_CURRENT_USER\\Run\\a\\b", "", "HKEY_CURRENT_USER\\Run\\a", "b"},
      {"HKEY_CURRENT_USER\\Run\\a\\b", "a\\b", "HKEY_CURRENT_USER\\Run", "a\\b"},
      {"HKEY_CURRENT_USER\\Run\\a\\b", "b", "HKEY_CURRENT_USER\\Run\\a", "b"},
      // a kept name that is not the end of the path is no help
      {"HKEY_CURRENT_USER\\Run\\a\\b", "x\\b", "HKEY_CURRENT_USER\\Run\\a", "b"},
      {"HKEY_CURRENT_USER\\Run\\a\\b", "Run\\a\\b", "HKEY_CURRENT_USER", "Run\\a\\b"},
      {"HKEY_CURRENT_USER\\v", "", "HKEY_CURRENT_USER", "v"},
      {"novalue", "", "", "novalue"},
      {"HKEY_CURRENT_USER\\Run\\", "", "HKEY_CURRENT_USER\\Run", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " / " + c.kept);
    RegistryValueName value = ValueOfFinding(FoundItem(2, c.path, nullptr, c.kept));
    EXPECT_EQ(value.key, c.key);
    EXPECT_EQ(value.name, c.name);
    if (*c.key != '\0') {
      EXPECT_EQ(ValueDisplayPath(value), c.path);
    }
  }
}

TEST_F(RegistryWalkTest, ClassesAreNeverEnteredAndLongNamesEndTheEnumeration) {
  int bad = builder_.Threat("Bad");
  builder_.Item(kSectionE, "Bad", bad);
  builder_.Item(kSectionE, "Long\\a", bad);
  builder_.Item(kSectionE, "Long\\" + std::string(254, 'b'), bad);
  builder_.Item(kSectionE, "Long\\d", bad);
  builder_.Item(kSectionE, "Long\\v", bad);
  builder_.Item(kSectionE, "Long\\w", bad);
  auto& r = platform_.registry;
  r.AddKey("HKEY_CURRENT_USER\\Software\\Classes\\Bad");
  r.AddKey("HKEY_CURRENT_USER\\Software\\ClassesOld\\Bad");
  r.AddKey("HKEY_CURRENT_USER\\Software\\Deep\\er\\CLASSES\\Bad");
  r.AddKey("HKEY_CURRENT_USER\\Software\\Deep\\er\\Bad");
  r.AddKey("HKEY_CURRENT_USER\\Software\\Long\\a");
  r.AddKey("HKEY_CURRENT_USER\\Software\\Long\\" + std::string(254, 'b'));
  r.AddKey("HKEY_CURRENT_USER\\Software\\Long\\" + std::string(255, 'c'));
  r.AddKey("HKEY_CURRENT_USER\\Software\\Long\\d");
  r.SetValue("HKEY_CURRENT_USER\\Software\\Long", "v", "");
  r.SetValue("HKEY_CURRENT_USER\\Software\\Long", std::string(255, 'x'), "");
  r.SetValue("HKEY_CURRENT_USER\\Software\\Long", "w", "");

  Walk("HKEY_CURRENT_USER\\Software");

  const std::string s = "HKEY_CURRENT_USER\\SOFTWARE";
  EXPECT_EQ(Describe(found_), (Strings{
      "3 Bad " + s + "\\CLASSESOLD\\BAD",
      "3 Bad " + s + "\\DEEP\\ER\\BAD",
      "3 Bad " + s + "\\LONG\\A",
      "3 Bad " + s + "\\LONG\\" + std::string(254, 'B'),
      // The 255-character name ended the sub-keys (d is never visited), the
      // values are still walked until the 255-character value name.
      "2 Bad " + s + "\\LONG\\v",
  }));
  // Software, ClassesOld, its Bad, Deep, er, er\Bad, Long, a, bbb... and
  // the value v; neither Classes key nor anything below one is counted.
  EXPECT_EQ(status_.keysProcessed, 10);
}

TEST_F(RegistryWalkTest, OrderIsKeyThenSubTreesThenValues) {
  int t = builder_.Threat("T");
  for (const char* item : {"K", "K\\A", "K\\A\\X", "K\\B", "K\\val", "K\\A\\aval"})
    builder_.Item(kSectionE, item, t);
  auto& r = platform_.registry;
  r.SetValue("HKEY_USERS\\K", "val", "");
  r.SetValue("HKEY_USERS\\K\\A", "aval", "");
  r.AddKey("HKEY_USERS\\K\\A\\X");
  r.AddKey("HKEY_USERS\\K\\B");

  Walk("HKEY_USERS\\K");

  EXPECT_EQ(Describe(found_), (Strings{
      "3 T HKEY_USERS\\K",
      "3 T HKEY_USERS\\K\\A",
      "3 T HKEY_USERS\\K\\A\\X",
      "2 T HKEY_USERS\\K\\A\\aval",
      "3 T HKEY_USERS\\K\\B",
      "2 T HKEY_USERS\\K\\val",
  }));
}

TEST_F(RegistryWalkTest, IgnoredKeyIsCountedAndItsSubTreeStillWalked) {
  int t = builder_.Threat("T");
  builder_.Item(kSectionE, "Software\\Bad", t);
  builder_.Item(kSectionE, "Bad\\Inner", t);
  platform_.registry.AddKey("HKEY_CURRENT_USER\\Software\\Bad\\Inner");
  ThreatRecord any;
  // The ignore list holds the paths as the results page lists them.
  ignore_.insert(MakeIgnoreEntry("HKEY_CURRENT_USER\\SOFTWARE\\BAD", kKindRegistryKey, any));

  Walk("HKEY_CURRENT_USER\\Software");

  EXPECT_EQ(Describe(found_), (Strings{"3 T HKEY_CURRENT_USER\\SOFTWARE\\BAD\\INNER"}));
  EXPECT_EQ(status_.totalIgnored, 1);
}

}  // namespace
