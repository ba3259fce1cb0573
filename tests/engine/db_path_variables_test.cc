// Folder variables: filling the table from a source and expanding paths.
#include "db/path_variables.h"

#include <gtest/gtest.h>

namespace {

class PathVariablesTest : public ::testing::Test {
 protected:
  PathVariablesTest() {
    const char* pairs[] = {"WinDir=C:\\Windows",
                           "SysDir=C:\\Windows\\system32",
                           "ProgramFiles=C:\\Program Files",
                           "CommonFilesDir=C:\\Program Files\\Common Files",
                           "Common AppData=C:\\All Users\\Application Data",
                           "Desktop=C:\\u\\Desktop",
                           "AppData=C:\\u\\Application Data",
                           "MyPictures=C:\\u\\My Documents\\My Pictures"};
    std::string error;
    for (const char* p : pairs) EXPECT_TRUE(map_.SetPair(p, &error)) << error;
    table_.Fill(&map_);
  }

  std::string Expand(std::string path) {
    table_.Expand(&path);
    return path;
  }

  // The loader's route: planned, then written into a buffer of its size;
  // planned again from the first plan's shape, it must come out the same.
  std::string PlanAndWrite(const std::string& path) {
    std::string scratch, scratch2;
    PathVariableTable::Expansion plan = table_.PlanExpansion(path, &scratch);
    PathVariableTable::Expansion again = table_.ExpansionOfShape(path, plan.shape, &scratch2);
    std::string out(plan.size(), '?'), out2(again.size(), '?');
    PathVariableTable::WriteExpansion(plan, &out[0]);
    PathVariableTable::WriteExpansion(again, &out2[0]);
    EXPECT_EQ(out, out2) << path;
    return out;
  }

  FolderMap map_;
  PathVariableTable table_;
};

TEST_F(PathVariablesTest, Expansions) {
  struct {
    const char* stored;
    const char* expanded;
  } cases[] = {
      {"%WinDir%\\system32\\a.dll", "C:\\WINDOWS\\SYSTEM32\\A.DLL"},
      {"%windir%\\x", "C:\\WINDOWS\\X"},
      {"%WINDIR%\\x", "C:\\WINDOWS\\X"},
      {"%WindowsDir%\\x", "C:\\WINDOWS\\X"},
      {"%PFDir%\\x", "C:\\PROGRAM FILES\\X"},
      {"%ProgramFiles%\\x", "C:\\PROGRAM FILES\\X"},
      {"%ProgramFilesDir%\\x", "C:\\PROGRAM FILES\\X"},  // not taken for %ProgramFiles%
      {"C:\\%WinDir%", "C:\\%WINDIR%"},                 // second character is a colon
      {"%CommonFilesDir%\\%Common AppData%",
       "C:\\PROGRAM FILES\\COMMON FILES\\%COMMON APPDATA%"},  // the group stops at a match
      {"%Common AppData%\\%CommonFiles%", "C:\\ALL USERS\\APPLICATION DATA\\%COMMONFILES%"},
      {"%Desktop%\\x", "C:\\U\\DESKTOP\\X"},
      {"%MyPictures%\\p.jpg", "C:\\U\\MY DOCUMENTS\\MY PICTURES\\P.JPG"},
      {"%Print Hood%\\x", "\\X"},     // no source: always empty
      {"%Common Personal%\\x", "\\X"},
      {"%Cookies%\\x", "\\X"},        // not set: the variable goes away
      {"%SysDir%\\a;%SysDir%\\b", "C:\\WINDOWS\\SYSTEM32\\A;C:\\WINDOWS\\SYSTEM32\\B"},
      {"x%WinDir%", "X%WINDIR%"},     // 'W' is not at index 1
      {"%W", "%W"},
      {"a", "A"},
      {"", ""},
      {"%Zebra%\\x", "%ZEBRA%\\X"},   // no such group
      {"%Waffle%\\x", "%WAFFLE%\\X"}, // group W, no variable of it occurs
      {"%APPDATA%\\%appdata%", "C:\\U\\APPLICATION DATA\\C:\\U\\APPLICATION DATA"},
      // An earlier variable of the group further on wins over a later one at
      // the start.
      {"%ProgramFiles%\\%PFDir%", "%PROGRAMFILES%\\C:\\PROGRAM FILES"},
      {"%WinDir%\\100%", "C:\\WINDOWS\\100%"},
      {"%wInDiR%\\caf\xe9\\\xff.dll", "C:\\WINDOWS\\CAF\xc9\\\x9f.DLL"},
      // The bytes around the letters stay as they are, four at a time or not.
      {"%WinDir%\\`az{@AZ[_~\x7f`abyz{", "C:\\WINDOWS\\`AZ{@AZ[_~\x7f`ABYZ{"},
      {"`az{@AZ[_~\x7f\xe0z", "`AZ{@AZ[_~\x7f\xc0Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Expand(c.stored), c.expanded) << c.stored;
    EXPECT_EQ(PlanAndWrite(c.stored), c.expanded) << c.stored;
  }
}

// Paths made of nothing but variables, as a hostile database would store
// them: every occurrence is expanded as for any path, up to the cap, and the
// rest stays as stored; the loader's route writes the same text.
TEST_F(PathVariablesTest, RepeatedVariablesExpandUpToTheCap) {
  auto repeat = [](const std::string& piece, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += piece;
    return s;
  };
  const std::string sys = "C:\\WINDOWS\\SYSTEM32";
  // Below the cap: all of them.
  EXPECT_EQ(Expand(repeat("%SysDir%", 100)), repeat(sys, 100));
  EXPECT_EQ(PlanAndWrite("x" + repeat("%SysDir%", 100)), "X" + repeat("%SYSDIR%", 100));
  // Far past it: expanded while the result stays within the cap.
  const size_t n = 20000;
  const size_t fit = kMaxExpandedPath / sys.size();
  const std::string stored = repeat("%sysdir%", n);
  const std::string expected = repeat(sys, fit) + repeat("%SYSDIR%", n - fit);
  EXPECT_EQ(Expand(stored), expected);
  EXPECT_EQ(PlanAndWrite(stored), expected);
  // An empty folder removes every occurrence, however many.
  EXPECT_EQ(Expand(repeat("%Cookies%", n) + "\\x"), "\\X");
  // Near-misses of a large group are no occurrence.
  EXPECT_EQ(Expand(repeat("%Common ", 1000) + "%CommonFiles%"),
            repeat("%COMMON ", 1000) + "C:\\PROGRAM FILES\\COMMON FILES");
}

TEST_F(PathVariablesTest, ExpandReportsAReplacement) {
  struct {
    const char* stored;
    bool replaced;
  } cases[] = {{"%WinDir%\\x", true}, {"%Cookies%\\x", true}, {"c:\\x", false},
               {"%Waffle%", false}};
  for (const auto& c : cases) {
    std::string p = c.stored;
    EXPECT_EQ(table_.Expand(&p), c.replaced) << c.stored;
  }
}

TEST_F(PathVariablesTest, SlotsComeFromTheirSources) {
  EXPECT_EQ(table_.Slot(kSlotWindows), "C:\\Windows");  // kept as given, not upper-cased
  EXPECT_EQ(table_.Slot(kSlotSystem), "C:\\Windows\\system32");
  EXPECT_EQ(table_.Slot(kSlotProgramFiles), "C:\\Program Files");
  EXPECT_EQ(table_.Slot(kSlotCommonAppData), "C:\\All Users\\Application Data");
  EXPECT_EQ(table_.Slot(kSlotMyPictures), "C:\\u\\My Documents\\My Pictures");
  EXPECT_EQ(table_.Slot(kSlotCookies), "");
  // The slots without a source stay empty even when a value is offered.
  FolderMap map;
  map.Set("Print Hood", "C:\\nh");
  PathVariableTable t;
  t.Fill(&map);
  EXPECT_EQ(t.Slot(kSlotPrintHood), "");
  // Setting a slot by name works for every spelling of its variables.
  EXPECT_TRUE(t.SetSlotByVariable("pfdir", "D:\\Apps"));
  std::string p = "%ProgramFilesDir%\\x";
  t.Expand(&p);
  EXPECT_EQ(p, "D:\\APPS\\X");
  EXPECT_FALSE(t.SetSlotByVariable("Nowhere", "x"));
}

TEST_F(PathVariablesTest, FolderMapAnswersLikeTheRegistry) {
  std::string out;
  const char kShell[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  EXPECT_TRUE(map_.ReadString(kCurrentUser, kShell, "AppData", &out));
  EXPECT_EQ(out, "C:\\u\\Application Data");
  EXPECT_TRUE(map_.ReadString(kCurrentUser, kShell, "My Pictures", &out));
  EXPECT_FALSE(map_.ReadString(kLocalMachine, kShell, "AppData", &out));  // other hive
  EXPECT_FALSE(map_.ReadString(kCurrentUser, kShell, "Cookies", &out));   // not set
  EXPECT_TRUE(map_.ReadString(kLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                              "ProgramFilesDir", &out));
  EXPECT_EQ(out, "C:\\Program Files");

  struct {
    const char* pair;
    bool ok;
  } pairs[] = {{"WinDir=C:\\W", true}, {"common appdata=C:\\A", true}, {"=C:\\x", false},
               {"WinDir", false},      {"%WinDir%=C:\\W", false},      {"Nope=C:\\x", false},
               {"Cookies=", true}};
  for (const auto& c : pairs) {
    std::string error;
    EXPECT_EQ(map_.SetPair(c.pair, &error), c.ok) << c.pair;
    EXPECT_EQ(error.empty(), c.ok) << c.pair;
  }
  EXPECT_EQ(PathSlotOfVariable("SystemDir"), kSlotSystem);
  EXPECT_EQ(PathSlotOfVariable("Local Settings"), kSlotLocalSettings);
  EXPECT_EQ(PathSlotOfVariable("LocalSettings"), -1);
}

}  // namespace
