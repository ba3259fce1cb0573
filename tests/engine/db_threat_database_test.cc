// Loading the threat database from payloads and vizuz.dat images.
#include "db/threat_database.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/env.h"
#include "db/codec_keys.h"
#include "db/codec_stream.h"
#include "db/payload_writer.h"

namespace {

// The description of the heuristic threat that the database adds on every load.
// ExpectOnlyHeuristic compares it exactly.
const char kHeuristicDescription[] =
    "Heuristic search is turned on, computer is scanned for possible trojans and other malware "
    "components. If the file is found, this doesn't mean that this is trojan for sure. This means "
    "that this file needs your close attention and checking.";

// The name hash an item must carry: Crc32 of what LastComponent returns for the upper-case path.
// Items whose stored hash differs are not found by path.
uint32_t HashOf(const std::string& upper_path) { return Crc32(LastComponent(upper_path)); }

// Records every SetRange and SetPos call in order, so the trailer test can check how many there
// were and what values they had.
class Progress : public ProgressSink {
 public:
  void SetRange(uint32_t high) override { range.push_back(high); }
  void SetPos(uint32_t pos) override { positions.push_back(pos); }
  std::vector<uint32_t> range, positions;
};

class ThreatDatabaseTest : public ::testing::Test {
 protected:
  ThreatDatabaseTest() : db_(Folders()) {}

  // One static map serves every fixture. Set runs again with the same values each time, and Clear
  // must leave these folders in place.
  static FolderMap* Folders() {
    static FolderMap map;
    map.Set("WinDir", "C:\\Windows");
    map.Set("AppData", "C:\\Documents and Settings\\u\\Application Data");
    return &map;
  }

  // Two threats; items in B (expanded path, checksum entry), C, D and E.
  static Payload Sample() {
    Payload p;
    ThreatRecord t;
    t.name = "Bad";
    t.description = "Bad description";
    t.level = 2;
    t.url = "http://example.invalid/";
    t.text4 = "4";
    t.text5 = "5";
    p.threats.push_back(t);
    t.name = "Worse";
    // push_back has already copied the first threat, so only "Worse" gets confirm 1.
    t.confirm = 1;
    p.threats.push_back(t);
    auto& b = p.sections[kSectionB];
    // The second field of checksum entries and items is a record number: 0 picks "Bad" and 1 picks
    // "Worse".
    b.checksums.push_back({"0123456789abcdef0123456789abcdef", 1});
    b.items.push_back({HashOf("C:\\WINDOWS\\SYSTEM32\\EVIL.DLL"), 0, "",
                       "%WinDir%\\system32\\evil.dll"});
    // The hash does not match the path, so the lookup of c:\hidden.exe finds nothing.
    b.items.push_back({HashOf("WRONG.EXE"), 1, "", "hidden.exe"});  // stored hash is wrong
    p.sections[kSectionC].items.push_back({HashOf("BADFOLDER"), 1, "", "%AppData%\\BadFolder"});
    // Section D stores the CRC-32 of the whole name, not of a path component, and is searched with
    // FindByName.
    p.sections[kSectionD].items.push_back({Crc32("TRACKER"), 0, "", "tracker"});
    p.sections[kSectionE].items.push_back({HashOf("BADWARE"), 1, "", "Software\\Badware"});
    return p;
  }

  // FindByPath reports through found and t. t is read only when found is non-zero, otherwise the
  // result is null.
  const ThreatRecord* ByPath(const CItemIndex& index, const std::string& candidate,
                             const std::string& checksum = "") {
    int found = 0;
    const ThreatRecord* t = nullptr;
    index.FindByPath(candidate, checksum, &found, &t);
    return found ? t : nullptr;
  }

  // Checks the state after loading a payload with no threats: the heuristic threat is the only
  // record, at index 0, and the only entry of index B, found under kHeuristicKey.
  void ExpectOnlyHeuristic() {
    ASSERT_EQ(db_.Threats().size(), 1u);
    const ThreatRecord& h = *db_.Threats()[0];
    EXPECT_EQ(h.name, "Possible Trojan");
    EXPECT_EQ(h.description, kHeuristicDescription);
    EXPECT_EQ(h.level, 1);
    EXPECT_EQ(h.confirm, 0);
    EXPECT_TRUE(h.url.empty() && h.text4.empty() && h.text5.empty());
    EXPECT_EQ(ByPath(db_.IndexB(), kHeuristicKey), &h);
    EXPECT_EQ(db_.IndexB().size(), 1u);
  }

  CThreatDatabase db_;
};

// LoadPayload returns 1 on success and 0 on failure. The other indexes hold nothing, not even a
// heuristic entry.
TEST_F(ThreatDatabaseTest, EmptyPayloadHoldsOnlyTheHeuristicThreat) {
  ASSERT_EQ(db_.LoadPayload(std::string(44, '\0')), 1) << db_.LastError();
  ExpectOnlyHeuristic();
  for (const CItemIndex* i : {&db_.IndexA(), &db_.IndexC(), &db_.IndexD(), &db_.IndexE()})
    EXPECT_EQ(i->size(), 0u);
}

TEST_F(ThreatDatabaseTest, OneThreatPayloadFollowsTheHeuristicThreat) {
  // A hand-built payload with one threat and zero bytes for everything after it.
  std::string bytes("\x01\0\0\0\x02\0\0\0\0\0\0\0\x01\0\0\0D\x01\0\0\0N", 22);
  bytes += std::string(12 + 40, '\0');
  ASSERT_EQ(db_.LoadPayload(bytes), 1) << db_.LastError();
  ASSERT_EQ(db_.Threats().size(), 2u);
  EXPECT_EQ(db_.Threats()[0]->name, "Possible Trojan");
  // Loaded threats follow the heuristic one, so the payload's only threat sits at index 1.
  EXPECT_EQ(db_.Threats()[1]->name, "N");
  EXPECT_EQ(db_.Threats()[1]->description, "D");
  EXPECT_EQ(db_.Threats()[1]->level, 2);
}

// Record numbers shift by one against Threats(): record 0 gives Threats()[1] and record 1 gives
// Threats()[2].
TEST_F(ThreatDatabaseTest, ItemsAreExpandedIndexedAndResolved) {
  ASSERT_EQ(db_.LoadPayload(WritePayload(Sample())), 1) << db_.LastError();
  ASSERT_EQ(db_.Threats().size(), 3u);
  const ThreatRecord* bad = db_.Threats()[1];
  const ThreatRecord* worse = db_.Threats()[2];
  EXPECT_EQ(bad->text4, "4");
  EXPECT_EQ(worse->confirm, 1);

  // The lookup is lower case, yet it matches the item stored as "%WinDir%\system32\evil.dll".
  // %WinDir% is expanded from the folder map and the path is compared regardless of case.
  EXPECT_EQ(ByPath(db_.IndexB(), "c:\\windows\\system32\\evil.dll"), bad);
  // No item has this path, but the checksum matches B's checksum entry, whose record 1 gives
  // "Worse".
  EXPECT_EQ(ByPath(db_.IndexB(), "c:\\x\\y.bin", "0123456789abcdef0123456789abcdef"), worse);
  EXPECT_EQ(ByPath(db_.IndexB(), "c:\\hidden.exe"), nullptr);  // its stored hash is wrong
  EXPECT_EQ(ByPath(db_.IndexC(), "C:\\Documents and Settings\\u\\Application Data\\BadFolder"),
            worse);
  // The stored "Software\Badware" is matched by a full path under HKEY_CURRENT_USER.
  EXPECT_EQ(ByPath(db_.IndexE(), "HKEY_CURRENT_USER\\SOFTWARE\\BADWARE"), worse);
  int found = 0;
  const ThreatRecord* t = nullptr;
  // The stored name is "tracker" and the query is "Tracker", so case does not matter here either.
  db_.IndexD().FindByName("Tracker", "", &found, &t);
  EXPECT_EQ(t, bad);

  // The paths are kept expanded and upper case; the heuristic entry is first
  // among its hash and keeps its threat.
  bool saw = false;
  // Every entry is walked, because the test takes no position for the expanded path as given.
  for (size_t i = 0; i < db_.IndexB().size(); ++i)
    saw |= db_.IndexB().EntryAt(i).path == "C:\\WINDOWS\\SYSTEM32\\EVIL.DLL";
  EXPECT_TRUE(saw);
  EXPECT_EQ(ByPath(db_.IndexB(), kHeuristicKey), db_.Threats()[0]);
}

// 30000 items cycle through five path forms by i % 5, numbered i % 997, so many items share a
// hash. For example, i = 5 gives "%WinDir%\f5.dll", expanded to "C:\WINDOWS\F5.DLL", with record 1
// ("Worse") because 5 % 2 = 1. An unknown variable, or one that does not start the path, stays as
// written in upper case.
TEST_F(ThreatDatabaseTest, ALargeIndexBHoldsEveryItemInFileOrder) {
  // Enough items in B for the two threads to place it from both ends, with
  // every kind of path expansion among them and texts cut at a zero byte.
  Payload p = Sample();
  std::vector<std::string> expected;  // B's paths as they must come out
  const char* forms[] = {"%%WinDir%%\\f%d.dll", "f%d.exe", "%%AppData%%\\a\\f%d.exe",
                         "x%%WinDir%%\\f%d.sys", "%%Zebra%%\\f%d.ocx"};
  const char* expanded[] = {"C:\\WINDOWS\\F%d.DLL", "F%d.EXE",
                            "C:\\DOCUMENTS AND SETTINGS\\U\\APPLICATION DATA\\A\\F%d.EXE",
                            "X%%WINDIR%%\\F%d.SYS", "%%ZEBRA%%\\F%d.OCX"};
  auto& b = p.sections[kSectionB];
  b.items.clear();
  for (int i = 0; i < 30000; ++i) {
    char path[64], upper[96];
    // The forms write %% so that snprintf puts out a single %.
    snprintf(path, sizeof path, forms[i % 5], i % 997);
    snprintf(upper, sizeof upper, expanded[i % 5], i % 997);
    std::string stored = path;
    // Every 101st item carries a zero byte and text after it, which the load must drop.
    if (i % 101 == 0) stored += std::string("\0ignored", 8);
    // Every 13th item carries the checksum "sum", and the record alternates between 0 and 1.
    b.items.push_back({HashOf(upper), static_cast<uint32_t>(i % 2), i % 13 ? "" : "sum", stored});
    expected.push_back(std::string(upper) + "|" + (i % 13 ? "" : "sum") + "|" +
                       (i % 2 ? "Worse" : "Bad"));
  }
  ASSERT_EQ(db_.LoadPayload(WritePayload(p)), 1) << db_.LastError();
  const CItemIndex& index = db_.IndexB();
  // The extra entry is the heuristic key.
  ASSERT_EQ(index.size(), b.items.size() + 1);  // and the heuristic key
  // Entries of one hash keep the file's order: walk the index and compare
  // each hash's sequence with the file's.
  std::map<uint32_t, std::vector<std::string>> got, want;
  // Entries are grouped by hash, so only the order within one hash is compared.
  for (size_t i = 0; i < index.size(); ++i) {
    ItemEntry e = index.EntryAt(i);
    if (e.path == kHeuristicKey) continue;
    got[e.nameHash].push_back(std::string(e.path) + "|" + std::string(e.checksum) + "|" +
                              e.threat->name);
  }
  for (size_t i = 0; i < b.items.size(); ++i) want[b.items[i].name_hash].push_back(expected[i]);
  EXPECT_TRUE(got == want);
  EXPECT_EQ(ByPath(index, "c:\\windows\\f5.dll"), db_.Threats()[2]);  // item 5: "Worse"
}

// The range is set once, to the whole input with its trailer. The first position is 4, where the
// first threat starts, the positions never go down, and the last one is the length without the
// trailer, so trailing bytes never move the progress.
TEST_F(ThreatDatabaseTest, TrailingBytesAreIgnoredAndProgressStopsShort) {
  Payload p = Sample();
  std::string plain = WritePayload(p);
  p.trailer = "trailing";
  std::string bytes = WritePayload(p);
  Progress progress;
  db_.SetProgressWindow(&progress);
  ASSERT_EQ(db_.LoadPayload(bytes), 1) << db_.LastError();
  ASSERT_EQ(progress.range, std::vector<uint32_t>{static_cast<uint32_t>(bytes.size())});
  // One position per threat (where it starts) and one after each section.
  ASSERT_EQ(progress.positions.size(), 2u + 5u);
  EXPECT_EQ(progress.positions[0], 4u);
  for (size_t i = 1; i < progress.positions.size(); ++i)
    EXPECT_LE(progress.positions[i - 1], progress.positions[i]);
  EXPECT_EQ(progress.positions.back(), plain.size());
  db_.SetProgressWindow(nullptr);
}

// Every prefix must return 0 with an error. Lookups in the partly filled indexes must still be
// harmless, and a full load afterwards must succeed and leave LastError empty.
TEST_F(ThreatDatabaseTest, EveryTruncationFailsCleanly) {
  std::string bytes = WritePayload(Sample());
  for (size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_EQ(db_.LoadPayload(bytes.substr(0, n)), 0) << n;
    EXPECT_FALSE(db_.LastError().empty()) << n;
    // What was entered before the failure stays harmless to look at.
    ByPath(db_.IndexB(), "c:\\windows\\system32\\evil.dll");
    ByPath(db_.IndexE(), "SOFTWARE\\BADWARE");
  }
  ASSERT_EQ(db_.LoadPayload(bytes), 1);
  EXPECT_TRUE(db_.LastError().empty());
}

// With two threats only records 0 and 1 are valid, so 2, 9 and 7 are out of range. In the last
// case there are no threats at all and the checksum entries are removed, so the refusal must come
// from an item.
TEST_F(ThreatDatabaseTest, RecordNumbersBeyondTheThreatsRefuseTheFile) {
  struct {
    const char* name;
    void (*damage)(Payload*);
  } cases[] = {
      {"item", [](Payload* p) { p->sections[kSectionE].items[0].record_number = 2; }},
      // Index B is read on a thread of its own: its refusal must reach the load too.
      {"item of index B", [](Payload* p) { p->sections[kSectionB].items[0].record_number = 9; }},
      {"checksum entry", [](Payload* p) { p->sections[kSectionB].checksums[0].record_number = 7; }},
      {"item, no threats", [](Payload* p) {
         p->threats.clear();
         for (auto& s : p->sections) s.checksums.clear();
       }},
  };
  for (const auto& c : cases) {
    Payload p = Sample();
    c.damage(&p);
    EXPECT_EQ(db_.LoadPayload(WritePayload(p)), 0) << c.name;
    EXPECT_NE(db_.LastError().find("names threat"), std::string::npos) << db_.LastError();
  }
}

// Clear removes every threat and index entry, the heuristic one too, but keeps the folder map that
// the database was built with.
TEST_F(ThreatDatabaseTest, ClearEmptiesThreatsAndIndexesButKeepsTheFolders) {
  ASSERT_EQ(db_.LoadPayload(WritePayload(Sample())), 1);
  db_.Clear();
  EXPECT_TRUE(db_.Threats().empty());
  EXPECT_EQ(ByPath(db_.IndexB(), "c:\\windows\\system32\\evil.dll"), nullptr);
  EXPECT_EQ(ByPath(db_.IndexB(), "x", "0123456789abcdef0123456789abcdef"), nullptr);
  EXPECT_EQ(ByPath(db_.IndexB(), kHeuristicKey), nullptr);
  EXPECT_EQ(db_.PathVariables().Slot(kSlotWindows), "C:\\Windows");
  // A reload gives fresh records.
  ASSERT_EQ(db_.LoadPayload(WritePayload(Sample())), 1);
  EXPECT_EQ(db_.Threats().size(), 3u);
}

// EncodeDatabaseImage builds an image that LoadFileImage decodes and loads. The wrong image holds
// the same payload encoded with kIgnoreListKey, with its first CodecHeader::kSize bytes removed.
TEST_F(ThreatDatabaseTest, ImagesDecodeThroughTheCodec) {
  std::string image, error;
  ASSERT_TRUE(EncodeDatabaseImage(WritePayload(Sample()), &image, &error)) << error;
  ASSERT_EQ(db_.LoadFileImage(image), 1) << db_.LastError();
  EXPECT_EQ(db_.Threats().size(), 3u);

  // The same payload under another key, a damaged image and no image at all.
  CCodecStream other;
  other.SetKey(kIgnoreListKey);
  other.SetOptions("", 1, 1);
  other.SetDirection(CCodecStream::kEncode);
  std::string payload = WritePayload(Sample());
  ASSERT_TRUE(other.Process(payload.data(), payload.size()));
  std::string wrong(other.Length(), '\0');
  other.Rewind();
  other.ReadOut(&wrong[0], wrong.size());
  wrong.erase(0, CodecHeader::kSize);
  std::string damaged = image;
  // Flips one byte halfway through the image.
  damaged[damaged.size() / 2] ^= 0x5A;
  struct {
    const char* name;
    std::string bytes;
  } bad[] = {{"wrong key", wrong}, {"damaged", damaged}, {"empty", ""},
             {"truncated", image.substr(0, image.size() - 8)}};
  for (const auto& c : bad) {
    EXPECT_EQ(db_.LoadFileImage(c.bytes), 0) << c.name;
    EXPECT_FALSE(db_.LastError().empty()) << c.name;
  }
}

// The image is written under the program folder, loaded and then removed. Loading the missing file
// must return 0 with an error that names the file.
TEST_F(ThreatDatabaseTest, LoadFileReadsAndRefusesMissingFiles) {
  Env* env = Env::Default();
  std::string path = env->ProgramFolder() + "h3_threat_database_test.dat";
  std::string image, error;
  ASSERT_TRUE(EncodeDatabaseImage(std::string(44, '\0'), &image, &error)) << error;
  ASSERT_TRUE(env->WriteFileAtomically(path, image));
  EXPECT_EQ(db_.LoadFile(path), 1) << db_.LastError();
  ExpectOnlyHeuristic();
  env->RemoveFile(path);
  EXPECT_EQ(db_.LoadFile(path), 0);
  EXPECT_NE(db_.LastError().find("h3_threat_database_test.dat"), std::string::npos);
}

}  // namespace
