// The item index: lookups by path and by name, the checksum map, AddItem
// normalisation and ordering.
#include "db/item_index.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <map>
#include <set>
#include <string>

#include "base/crc32.h"
#include "db/item_kind.h"
#include "db/threat_record.h"

namespace {

struct Found {
  int found;
  const ThreatRecord* threat;
};

Found ByPath(const CItemIndex& index, const std::string& candidate,
             const std::string& checksum = "") {
  Found f{-1, reinterpret_cast<const ThreatRecord*>(&f)};  // both must be reset
  index.FindByPath(candidate, checksum, &f.found, &f.threat);
  return f;
}

Found ByName(const CItemIndex& index, const std::string& candidate,
             const std::string& checksum = "") {
  Found f{-1, reinterpret_cast<const ThreatRecord*>(&f)};
  index.FindByName(candidate, checksum, &f.found, &f.threat);
  return f;
}

class ItemIndexTest : public ::testing::Test {
 protected:
  ThreatRecord a_, b_, c_;
  CItemIndex index_;
};

TEST(LastComponentTest, Cases) {
  struct {
    const char* path;
    const char* last;
  } cases[] = {
      {"C:\\A\\B.EXE", "B.EXE"}, {"C:\\A\\", "A"}, {"\\X", "X"},  {"X", "X"},
      {"C:\\A\\\\", ""},         {"", ""},          {"\\", ""},    {"A\\B\\C\\", "C"},
  };
  for (const auto& c : cases) EXPECT_EQ(LastComponent(c.path), c.last) << c.path;
}

TEST_F(ItemIndexTest, FindByPathMatchesContainedPathsOnly) {
  index_.AddItem("C:\\WINDOWS\\SYSTEM32\\X.DLL", "", &a_);
  index_.AddItem("D:\\X.DLL", "", &b_);
  struct {
    const char* candidate;
    int found;
    const ThreatRecord* threat;
  } cases[] = {
      {"c:\\windows\\system32\\x.dll", 1, &a_},
      {"C:\\WINDOWS\\SYSTEM32\\X.DLL", 1, &a_},
      {"e:\\backup\\c:\\windows\\system32\\x.dll", 1, &a_},
      {"d:\\x.dll", 1, &b_},
      {"c:\\x.dll", 0, nullptr},
      {"c:\\windows\\system32\\y.dll", 0, nullptr},
      {"", 0, nullptr},
  };
  for (const auto& c : cases) {
    Found f = ByPath(index_, c.candidate);
    EXPECT_EQ(f.found, c.found) << c.candidate;
    EXPECT_EQ(f.threat, c.threat) << c.candidate;
  }
}

TEST_F(ItemIndexTest, BareNameMatchesAnyFolderAndInsertionOrderDecides) {
  // All three carry the hash of X.DLL; the first inserted that matches wins.
  index_.AppendLoaded(Crc32("X.DLL"), 0, "", "D:\\X.DLL");
  index_.AppendLoaded(Crc32("X.DLL"), 1, "", "C:\\WINDOWS\\SYSTEM32\\X.DLL");
  index_.AppendLoaded(Crc32("X.DLL"), 2, "", "X.DLL");
  ASSERT_TRUE(index_.ResolveThreats({&a_, &b_, &c_}));
  index_.Finish();
  EXPECT_EQ(ByPath(index_, "c:\\windows\\system32\\x.dll").threat, &b_);
  EXPECT_EQ(ByPath(index_, "c:\\temp\\x.dll").threat, &c_);
  EXPECT_EQ(ByPath(index_, "d:\\x.dll").threat, &a_);
}

TEST_F(ItemIndexTest, StoredHashIsTakenAsStored) {
  // A wrong stored hash hides the entry from FindByPath; the entry is found by
  // FindByName through its stored hash whatever its path.
  index_.AppendLoaded(Crc32("Y.DLL"), 0, "", "X.DLL");
  index_.AppendLoaded(Crc32("TRACKER"), 1, "", "SOMETHING ELSE");
  ASSERT_TRUE(index_.ResolveThreats({&a_, &b_}));
  index_.Finish();
  EXPECT_EQ(ByPath(index_, "c:\\x.dll").found, 0);
  EXPECT_EQ(ByPath(index_, "c:\\y.dll").found, 0);
  EXPECT_EQ(ByName(index_, "tracker").threat, &b_);
}

TEST_F(ItemIndexTest, ChecksumRules) {
  index_.AddItem("C:\\A\\WITH.EXE", "aaaa", &a_);   // entry with its own checksum
  index_.AddItem("C:\\A\\PLAIN.EXE", "", &b_);      // entry without
  index_.SetChecksum("feed", &c_);                  // map only, no entry
  struct {
    const char* candidate;
    const char* checksum;
    int found;
    const ThreatRecord* threat;
  } cases[] = {
      {"z:\\nowhere.bin", "feed", 1, &c_},    // map hit without any path match
      {"z:\\nowhere.bin", "aaaa", 1, &a_},    // AddItem put its checksum in the map
      {"z:\\nowhere.bin", "FEED", 0, nullptr},  // the map is case-sensitive
      {"c:\\a\\with.exe", "", 1, &a_},        // no checksum given: path decides
      {"c:\\a\\with.exe", "0000", 0, nullptr},  // both carry one, map did not know it
      {"c:\\a\\plain.exe", "0000", 1, &b_},   // entry without checksum still matches
      {"c:\\a\\plain.exe", "", 1, &b_},
  };
  for (const auto& c : cases) {
    Found f = ByPath(index_, c.candidate, c.checksum);
    EXPECT_EQ(f.found, c.found) << c.candidate << " " << c.checksum;
    EXPECT_EQ(f.threat, c.threat) << c.candidate << " " << c.checksum;
  }
  EXPECT_EQ(ByName(index_, "anything", "feed").threat, &c_);
}

TEST_F(ItemIndexTest, LaterChecksumEntryReplacesEarlier) {
  index_.SetChecksum("k", &a_);
  index_.SetChecksum("k", &b_);
  EXPECT_EQ(index_.ThreatOfChecksum("k"), &b_);
  EXPECT_EQ(index_.ChecksumCount(), 1u);
}

TEST_F(ItemIndexTest, FindByNameUsesTheWholeUpperCaseText) {
  index_.AddItem("TRACKER", "", &a_);
  struct {
    const char* candidate;
    int found;
  } cases[] = {{"TRACKER", 1}, {"tracker", 1}, {"TrAcKeR", 1}, {"TRACKER2", 0},
               {"X\\TRACKER", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(ByName(index_, c.candidate).found, c.found) << c.candidate;
  // The first entry of the hash is reported.
  index_.AddItem("TRACKER", "", &b_);
  EXPECT_EQ(ByName(index_, "tracker").threat, &a_);
}

TEST_F(ItemIndexTest, AddItemNormalises) {
  struct {
    const char* path;
    const char* stored;
  } cases[] = {
      {"\\x\\\\y\\z.exe", "X\\Y\\Z.EXE"},
      {"\\\\server\\share", "\\SERVER\\SHARE"},  // only one backslash dropped
      {"a\\\\\\b", "A\\\\B"},                  // three: one pair folded, one left
      {"{Possible Trojan}", "{POSSIBLE TROJAN}"},
      {"dir\\", "DIR\\"},
  };
  for (const auto& c : cases) {
    CItemIndex index;
    index.AddItem(c.path, "", &a_);
    ASSERT_EQ(index.size(), 1u);
    ItemEntry e = index.EntryAt(0);
    EXPECT_EQ(e.path, c.stored) << c.path;
    EXPECT_EQ(e.nameHash, Crc32(LastComponent(c.stored))) << c.path;
    EXPECT_EQ(e.threat, &a_);
  }
  // A folder entry with a trailing backslash is found by its last folder.
  CItemIndex index;
  index.AddItem("c:\\bad\\", "", &a_);
  EXPECT_EQ(ByPath(index, "C:\\BAD\\").found, 1);
}

TEST_F(ItemIndexTest, EntriesOfEqualHashKeepInsertionOrder) {
  index_.Reserve(10);  // fewer than come: the ordering must not trust the announcement
  for (int i = 0; i < 2000; ++i) {
    std::string name = "N" + std::to_string(i % 700);
    index_.AppendLoaded(Crc32(name), static_cast<uint32_t>(i % 3), "", name + "#" + std::to_string(i));
  }
  ASSERT_TRUE(index_.ResolveThreats({&a_, &b_, &c_}));
  index_.Finish();
  ASSERT_EQ(index_.size(), 2000u);
  // Every entry once; for each name the serial numbers ascend.
  std::map<uint32_t, int> last_serial;
  std::set<int> seen;
  for (size_t i = 0; i < index_.size(); ++i) {
    ItemEntry e = index_.EntryAt(i);
    const int serial = std::stoi(std::string(e.path.substr(e.path.find('#') + 1)));
    ASSERT_TRUE(seen.insert(serial).second);
    auto it = last_serial.find(e.nameHash);
    if (it != last_serial.end()) {
      ASSERT_LT(it->second, serial);
    }
    last_serial[e.nameHash] = serial;
    EXPECT_EQ(e.threat, (std::vector<const ThreatRecord*>{&a_, &b_, &c_}[serial % 3]));
  }
}

TEST_F(ItemIndexTest, LaterFillingKeepsInsertionOrderAcrossOrderings) {
  // A first batch is ordered, a second batch waits: lookups see the first
  // batch's entries first, before and after the second ordering.
  for (int i = 0; i < 300; ++i)
    index_.AppendLoaded(Crc32("F" + std::to_string(i) + ".EXE"), 0, "", "F" + std::to_string(i) + ".EXE");
  index_.AppendLoaded(Crc32("X.DLL"), 0, "", "X.DLL");
  ASSERT_TRUE(index_.ResolveThreats({&a_}));
  index_.Finish();
  index_.Reserve(2);  // announced: the ordering counts the ordered records too
  index_.AppendLoaded(Crc32("X.DLL"), 0, "", "C:\\X.DLL");
  index_.AppendLoaded(Crc32("Y.DLL"), 1, "", "Y.DLL");
  ASSERT_TRUE(index_.ResolveThreats({&b_, &c_}));
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(ByPath(index_, "c:\\x.dll").threat, &a_) << pass;
    EXPECT_EQ(ByPath(index_, "d:\\y.dll").threat, &c_) << pass;
    EXPECT_EQ(ByPath(index_, "d:\\f299.exe").threat, &a_) << pass;
    EXPECT_EQ(ByPath(index_, "d:\\f300.exe").found, 0) << pass;
    index_.Finish();
  }
  EXPECT_EQ(index_.size(), 303u);
  EXPECT_THROW(index_.EntryAt(303), std::out_of_range);
}

TEST_F(ItemIndexTest, LongPathsAndCandidates) {
  // A path larger than the blocks small records share, and a candidate
  // longer than any buffer on the stack.
  const std::string folder(100000, 'D');
  const std::string path = "C:\\" + folder + "\\BIG.EXE";
  index_.AppendLoaded(Crc32("BIG.EXE"), 0, "sum", path);
  index_.AppendLoaded(Crc32("SMALL.EXE"), 1, "", "SMALL.EXE");
  ASSERT_TRUE(index_.ResolveThreats({&a_, &b_}));
  index_.Finish();
  std::string lower(folder.size(), 'd');
  EXPECT_EQ(ByPath(index_, "c:\\" + lower + "\\big.exe").threat, &a_);
  EXPECT_EQ(ByPath(index_, "e:\\" + lower + "\\big.exe").found, 0);
  EXPECT_EQ(ByPath(index_, "c:\\" + lower + "\\small.exe").threat, &b_);
  ItemEntry e = index_.EntryAt(index_.EntryAt(0).path == path ? 0 : 1);
  EXPECT_EQ(e.path, path);
  EXPECT_EQ(e.checksum, "sum");
}

TEST_F(ItemIndexTest, LookupsBeforeFinishAnswerTheSame) {
  index_.AppendLoaded(Crc32("B.EXE"), 0, "", "C:\\A\\B.EXE");
  ASSERT_TRUE(index_.ResolveThreats({&a_}));
  EXPECT_EQ(ByPath(index_, "c:\\a\\b.exe").threat, &a_);
  index_.Finish();
  EXPECT_EQ(ByPath(index_, "c:\\a\\b.exe").threat, &a_);
}

TEST_F(ItemIndexTest, UnresolvedOrOutOfRangeRecordsNeverMatch) {
  index_.AppendLoaded(Crc32("B.EXE"), 5, "", "B.EXE");
  EXPECT_EQ(ByPath(index_, "b.exe").found, 0);  // no threat yet
  EXPECT_FALSE(index_.ResolveThreats({&a_}));
  EXPECT_EQ(ByPath(index_, "b.exe").found, 0);
}

TEST_F(ItemIndexTest, ClearEmptiesEverything) {
  index_.AddItem("X.DLL", "sum", &a_);
  index_.Clear();
  EXPECT_EQ(index_.size(), 0u);
  EXPECT_EQ(ByPath(index_, "x.dll").found, 0);
  EXPECT_EQ(ByPath(index_, "x.dll", "sum").found, 0);
  EXPECT_EQ(ByName(index_, "x.dll").found, 0);
  index_.AddItem("X.DLL", "", &b_);  // usable again
  EXPECT_EQ(ByPath(index_, "x.dll").threat, &b_);
}

TEST_F(ItemIndexTest, LongTextsGetTheirOwnBlock) {
  std::string long_path(300000, 'A');
  long_path += "\\LONG.EXE";
  index_.AddItem(long_path, "", &a_);
  index_.AddItem("SHORT.EXE", "", &b_);
  EXPECT_EQ(ByPath(index_, long_path).threat, &a_);
  EXPECT_EQ(ByPath(index_, "x\\short.exe").threat, &b_);
}

TEST(DisplayNamesTest, LevelsAndKinds) {
  struct {
    int32_t level;
    const char* text;
  } levels[] = {{0, "Low"}, {1, "Medium"}, {2, "High"}, {3, "Medium"}, {-1, "Medium"}};
  for (const auto& l : levels) EXPECT_STREQ(DangerLevelText(l.level), l.text) << l.level;
  const char* kinds[] = {"Process", "Object/DLL", "Registry Value", "Registry Key",
                         "File",    "Folder",     "Cookie"};
  for (int k = 0; k < 7; ++k) EXPECT_STREQ(ItemKindName(k), kinds[k]);
  EXPECT_STREQ(ItemKindName(7), "");
  EXPECT_STREQ(ItemKindName(-1), "");
}

}  // namespace
