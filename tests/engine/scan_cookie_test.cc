// Cookie names and the cookie scan over real folders named by the Windows
// folder, the path variable table and registry values (an in-memory tree,
// standing in for the registry the native platform lacks).
#include "scan/cookie_names.h"

#include <gtest/gtest.h>

#include "scan/scan_driver.h"
#include "scan/scan_options.h"
#include "tests/engine/scan_test_util.h"
#include "vault/ignore_list.h"

namespace {

using scantest::DbBuilder;
using scantest::Describe;
using scantest::ScratchFolder;
using scantest::TestPlatform;
using Strings = std::vector<std::string>;

TEST(CookieNamesTest, SiteLabels) {
  struct {
    const char* name;
    bool cookie;
    Strings labels;
  } cases[] = {
      {"user@ads.tracker[2].txt", true, {"ads", "tracker"}},
      {"user@tracker.txt", true, {"tracker"}},
      {"user@tracker[1].txt", true, {"tracker"}},
      {"index.dat", false, {}},
      {"user@nodot", true, {}},  // no "." after the "@": no site
      {"user@.txt", true, {}},
      {"@tracker.txt", true, {"tracker"}},
      {"user@a..b.txt", true, {"a", "b"}},  // repeated dots count as one
      {"user@.a.b..txt", true, {"a", "b"}},
      {"a@b@c.d.txt", true, {"b@c", "d"}},  // only the first "@" counts
      {"user@x[1]y.txt", true, {"x"}},
      {"user@x]1[.txt", true, {"x]1"}},
      {"user@x[1.txt", true, {"x[1"}},  // "[" without "]" is kept
      {"user@www.tracker.com[3].txt", true, {"www", "tracker", "com"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsCookieName(c.name), c.cookie) << c.name;
    EXPECT_EQ(CookieSiteLabels(c.name), c.labels) << c.name;
  }
}

class CookieScanTest : public ::testing::Test {
 protected:
  CookieScanTest() : db_(&folders_), platform_(db_.PathVariables()) {}

  void Scan() {
    ASSERT_TRUE(builder_.Load(&db_)) << db_.LastError();
    options_.scanCookies = true;
    ScanSetup setup;
    setup.database = &db_;
    setup.ignoreList = &ignore_;
    setup.options = &options_;
    setup.platform = &platform_;
    setup.found = &found_;
    setup.pauses = false;
    ScanDriver driver(setup);
    driver.Run();
    driver.CopyStatus(&status_);
  }

  FolderMap folders_;
  CThreatDatabase db_;
  DbBuilder builder_;
  ScratchFolder dir_;
  TestPlatform platform_;
  CIgnoreList ignore_;
  ScanOptions options_;
  FoundList found_;
  ScanStatus status_;
};

TEST_F(CookieScanTest, EveryFolderOncePerSource) {
  int tracker = builder_.Threat("Tracker", 1);  // cookies are never withheld
  int ads = builder_.Threat("Ads");
  builder_.Label("tracker", tracker);
  builder_.Label("ADS", ads);
  for (const char* folder : {"win\\Cookies", "prof\\Cookies", "cache", "cache\\sub@x.y"})
    dir_.Folder(folder);
  for (const char* name : {"index.dat", "user@ads.tracker[2].txt", "user@nodot",
                           "user@other.site.txt", "user@TRACKER.txt"})
    dir_.File(std::string("win\\Cookies\\") + name, "c");
  dir_.File("prof\\Cookies\\me@tracker.txt", "c");
  dir_.File("cache\\ignored@tracker.txt", "c");
  ThreatRecord any;
  ignore_.insert(MakeIgnoreEntry(dir_.Path("cache\\ignored@tracker.txt"), kKindCookie, any));

  platform_.windows_folder = dir_.Path("win");
  db_.PathVariables().SetSlot(kSlotCookies, dir_.Path("prof\\Cookies"));
  // The profile folder beside the desktop differs from the slot only in case.
  db_.PathVariables().SetSlot(kSlotDesktop, dir_.Path("PROF\\Desktop"));
  const char kShellFolders[] =
      "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  const char kSpecial[] =
      "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet "
      "Settings\\Cache\\Special Paths\\Cookies";
  platform_.registry.SetValue(kShellFolders, "Cache", dir_.Path("cache"));
  // The Windows cookie folder named once more: scanned once more.
  platform_.registry.SetValue(kSpecial, "Directory", dir_.Path("win\\Cookies"));

  Scan();

  std::string win = dir_.Path("win\\Cookies");
  Strings win_findings = {
      "6 Ads " + win + "\\user@ads.tracker[2].txt",
      "6 Tracker " + win + "\\user@ads.tracker[2].txt",
      "6 Tracker " + win + "\\user@TRACKER.txt",
  };
  Strings expected = win_findings;
  expected.push_back("6 Tracker " + dir_.Path("prof\\Cookies\\me@tracker.txt"));
  expected.insert(expected.end(), win_findings.begin(), win_findings.end());
  EXPECT_EQ(Describe(found_), expected);
  // Four cookies in win\Cookies (twice), one in the profile, two in the
  // cache folder (the ignored one and the sub-folder, which counts as a
  // cookie too).
  EXPECT_EQ(status_.cookiesProcessed, 4 + 1 + 2 + 4);
  EXPECT_EQ(status_.totalScanned, status_.cookiesProcessed);
  EXPECT_EQ(status_.totalIgnored, 1);
  EXPECT_EQ(status_.cookiesInfected, 7);
  EXPECT_EQ(status_.totalFound, 7);
}

TEST_F(CookieScanTest, NothingNamedNothingScanned) {
  // No Windows folder, empty slots, no registry values: no folder at all,
  // and never the root of the current drive.
  Scan();
  EXPECT_EQ(status_.totalScanned, 0);
  EXPECT_EQ(status_.state, kScanFinished);
}

}  // namespace
