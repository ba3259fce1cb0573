// The item index: lookups by path and by name, the checksum map, AddItem
// normalisation and ordering.
#include "db/item_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <set>
#include <string>
#include <vector>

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

struct Item {
  uint32_t hash;
  const ThreatRecord* threat;
  std::string checksum;
  std::string path;
};

// Fills the index as the loader does: every item planned, then placed.
// announced: the count the plan starts with (the items' count by default).
void Fill(CItemIndex* index, const std::vector<Item>& items, long announced = -1) {
  index->BeginPlan(announced < 0 ? items.size() : static_cast<size_t>(announced));
  for (const Item& i : items) index->PlanItem(i.hash, i.path.size(), i.checksum.size());
  index->BeginPlacing();
  for (const Item& i : items) {
    char* to = index->PlaceItem(i.hash, i.path.size(), i.checksum, i.threat);
    std::copy(i.path.begin(), i.path.end(), to);
  }
  index->EndPlacing();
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
  Fill(&index_, {{Crc32("X.DLL"), &a_, "", "D:\\X.DLL"},
                 {Crc32("X.DLL"), &b_, "", "C:\\WINDOWS\\SYSTEM32\\X.DLL"},
                 {Crc32("X.DLL"), &c_, "", "X.DLL"}});
  EXPECT_EQ(ByPath(index_, "c:\\windows\\system32\\x.dll").threat, &b_);
  EXPECT_EQ(ByPath(index_, "c:\\temp\\x.dll").threat, &c_);
  EXPECT_EQ(ByPath(index_, "d:\\x.dll").threat, &a_);
}

TEST_F(ItemIndexTest, StoredHashIsTakenAsStored) {
  // A wrong stored hash hides the entry from FindByPath; the entry is found by
  // FindByName through its stored hash whatever its path.
  Fill(&index_, {{Crc32("Y.DLL"), &a_, "", "X.DLL"},
                 {Crc32("TRACKER"), &b_, "", "SOMETHING ELSE"}});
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

// The scan reads a file for its MD5 text only where the text can change the
// answer of FindByPath.
TEST_F(ItemIndexTest, ChecksumCanDecide) {
  EXPECT_FALSE(index_.ChecksumCanDecide("c:\\a\\with.exe"));  // empty index
  Fill(&index_, {{Crc32("PLAIN.EXE"), &b_, "", "PLAIN.EXE"}});
  EXPECT_FALSE(index_.HasChecksums());
  Fill(&index_, {{Crc32("WITH.EXE"), &a_, "aaaa", "C:\\A\\WITH.EXE"}});
  EXPECT_TRUE(index_.HasChecksums());
  struct {
    const char* candidate;
    bool can;
  } cases[] = {
      {"c:\\a\\plain.exe", false},  // its entries carry no checksum
      {"c:\\other.bin", false},       // no entry of its name
      {"c:\\a\\with.exe", true},
      {"d:\\elsewhere\\With.Exe", true},  // by name hash alone, any folder
  };
  for (const auto& c : cases) EXPECT_EQ(index_.ChecksumCanDecide(c.candidate), c.can) << c.candidate;
  // Anything in the checksum map can match any file.
  index_.SetChecksum("feed", &c_);
  for (const auto& c : cases) EXPECT_TRUE(index_.ChecksumCanDecide(c.candidate)) << c.candidate;
  index_.Clear();
  EXPECT_FALSE(index_.ChecksumCanDecide("c:\\a\\with.exe"));
  EXPECT_FALSE(index_.HasChecksums());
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
  const ThreatRecord* threats[] = {&a_, &b_, &c_};
  std::vector<Item> items;
  for (int i = 0; i < 2000; ++i) {
    std::string name = "N" + std::to_string(i % 700);
    items.push_back({Crc32(name), threats[i % 3], "", name + "#" + std::to_string(i)});
  }
  Fill(&index_, items, 10);  // fewer announced than come: only the table is smaller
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
    EXPECT_EQ(e.threat, threats[serial % 3]);
  }
}

TEST_F(ItemIndexTest, PlacingFromBothEndsGivesTheSameEntries) {
  // The front takes items 0 to split-1 in order, the back the rest from the
  // last backwards: the entries come out as a fill from the front alone.
  const ThreatRecord* threats[] = {&a_, &b_, &c_};
  std::vector<Item> items;
  for (int i = 0; i < 2000; ++i) {
    std::string name = "N" + std::to_string(i % 300);
    items.push_back({Crc32(name), threats[i % 3], i % 7 == 0 ? "sum" + std::to_string(i) : "",
                     name + "#" + std::to_string(i)});
  }
  CItemIndex expected;
  expected.AddItem("FIRST.EXE", "", &a_);
  Fill(&expected, items);
  for (size_t split : {size_t{0}, size_t{1}, size_t{1000}, size_t{1999}, size_t{2000}}) {
    CItemIndex index;
    index.AddItem("FIRST.EXE", "", &a_);  // an entry from before stays ahead
    index.BeginPlan(items.size());
    for (const Item& i : items) index.PlanItem(i.hash, i.path.size(), i.checksum.size());
    index.BeginPlacing();
    for (size_t k = items.size(); k-- > split;) {
      char* to = index.PlaceItemFromBack(items[k].hash, items[k].path.size(), items[k].checksum,
                                         items[k].threat);
      std::copy(items[k].path.begin(), items[k].path.end(), to);
    }
    for (size_t k = 0; k < split; ++k) {
      char* to = index.PlaceItem(items[k].hash, items[k].path.size(), items[k].checksum,
                                 items[k].threat);
      std::copy(items[k].path.begin(), items[k].path.end(), to);
    }
    index.EndPlacing();
    ASSERT_EQ(index.size(), expected.size()) << split;
    for (size_t i = 0; i < index.size(); ++i) {
      ItemEntry e = index.EntryAt(i), x = expected.EntryAt(i);
      ASSERT_EQ(e.path, x.path) << split << " " << i;
      ASSERT_EQ(e.checksum, x.checksum) << split << " " << i;
      ASSERT_EQ(e.threat, x.threat) << split << " " << i;
    }
  }
}

TEST_F(ItemIndexTest, LaterFillingKeepsInsertionOrderAndLookupsSeeTheEntriesBefore) {
  // A first batch is placed; while a second is planned and placed, lookups
  // see the first batch alone; afterwards the first batch's entries first.
  std::vector<Item> first;
  for (int i = 0; i < 300; ++i)
    first.push_back({Crc32("F" + std::to_string(i) + ".EXE"), &a_, "", "F" + std::to_string(i) + ".EXE"});
  first.push_back({Crc32("X.DLL"), &a_, "", "X.DLL"});
  Fill(&index_, first);
  const std::vector<Item> second = {{Crc32("X.DLL"), &b_, "", "C:\\X.DLL"},
                                    {Crc32("Y.DLL"), &c_, "", "Y.DLL"}};
  index_.BeginPlan(second.size());
  for (const Item& i : second) index_.PlanItem(i.hash, i.path.size(), 0);
  index_.BeginPlacing();
  char* to = index_.PlaceItem(second[0].hash, second[0].path.size(), "", second[0].threat);
  std::copy(second[0].path.begin(), second[0].path.end(), to);
  EXPECT_EQ(ByPath(index_, "d:\\y.dll").found, 0);
  EXPECT_EQ(ByPath(index_, "d:\\f299.exe").threat, &a_);
  EXPECT_EQ(index_.size(), 301u);
  to = index_.PlaceItem(second[1].hash, second[1].path.size(), "", second[1].threat);
  std::copy(second[1].path.begin(), second[1].path.end(), to);
  index_.EndPlacing();
  EXPECT_EQ(ByPath(index_, "c:\\x.dll").threat, &a_);
  EXPECT_EQ(ByPath(index_, "d:\\x.dll").threat, &a_);
  EXPECT_EQ(ByPath(index_, "d:\\y.dll").threat, &c_);
  EXPECT_EQ(ByPath(index_, "d:\\f299.exe").threat, &a_);
  EXPECT_EQ(ByPath(index_, "d:\\f300.exe").found, 0);
  EXPECT_EQ(index_.size(), 303u);
  EXPECT_THROW(index_.EntryAt(303), std::out_of_range);
}

TEST_F(ItemIndexTest, PlacingOtherItemsThanPlannedIsRefusedAndChangesNothing) {
  index_.AddItem("KEEP.EXE", "", &a_);
  struct {
    const char* what;
    std::vector<Item> placed;
  } cases[] = {
      {"one more", {{Crc32("P.EXE"), &b_, "", "P.EXE"}, {Crc32("Q.EXE"), &b_, "", "Q.EXE"},
                    {Crc32("P.EXE"), &b_, "", "P.EXE"}}},
      {"one fewer", {{Crc32("P.EXE"), &b_, "", "P.EXE"}}},
      {"a longer path", {{Crc32("P.EXE"), &b_, "", "P.EXE"}, {Crc32("Q.EXE"), &b_, "", "QQQQQQQ.EXE"}}},
  };
  const bool from_back[] = {false, true};
  for (const auto& c : cases) {
    for (bool back : from_back) {
      index_.BeginPlan(2);
      index_.PlanItem(Crc32("P.EXE"), 5, 0);
      index_.PlanItem(Crc32("Q.EXE"), 5, 0);
      index_.BeginPlacing();
      EXPECT_THROW(
          {
            for (const Item& i : c.placed) {
              char* to = back ? index_.PlaceItemFromBack(i.hash, i.path.size(), i.checksum, i.threat)
                              : index_.PlaceItem(i.hash, i.path.size(), i.checksum, i.threat);
              std::copy(i.path.begin(), i.path.end(), to);
            }
            index_.EndPlacing();
          },
          std::logic_error)
          << c.what << " " << back;
      EXPECT_EQ(index_.size(), 1u) << c.what;
      EXPECT_EQ(ByPath(index_, "c:\\keep.exe").threat, &a_) << c.what;
      EXPECT_EQ(ByPath(index_, "c:\\p.exe").found, 0) << c.what;
    }
  }
}

TEST_F(ItemIndexTest, LongPathsAndCandidates) {
  // A path far longer than the usual record, and a candidate longer than any
  // buffer on the stack.
  const std::string folder(100000, 'D');
  const std::string path = "C:\\" + folder + "\\BIG.EXE";
  Fill(&index_, {{Crc32("BIG.EXE"), &a_, "sum", path}, {Crc32("SMALL.EXE"), &b_, "", "SMALL.EXE"}});
  std::string lower(folder.size(), 'd');
  EXPECT_EQ(ByPath(index_, "c:\\" + lower + "\\big.exe").threat, &a_);
  EXPECT_EQ(ByPath(index_, "e:\\" + lower + "\\big.exe").found, 0);
  EXPECT_EQ(ByPath(index_, "c:\\" + lower + "\\small.exe").threat, &b_);
  ItemEntry e = index_.EntryAt(index_.EntryAt(0).path == path ? 0 : 1);
  EXPECT_EQ(e.path, path);
  EXPECT_EQ(e.checksum, "sum");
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
