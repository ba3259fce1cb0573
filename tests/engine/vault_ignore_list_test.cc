#include "vault/ignore_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/crc32.h"
#include "base/env.h"
#include "db/codec_keys.h"
#include "db/codec_stream.h"
#include "db/threat_record.h"
#include "tests/engine/scan_test_util.h"
#include "vault/text_field.h"

namespace {

// Two different paths with the same CRC-32 (found by a birthday search).
constexpr char kCollidingA[] = "C:\\FswDCl0v.exe";
constexpr char kCollidingB[] = "C:\\eqiaeSvX.exe";

uint32_t U32At(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
  return v;
}

ThreatRecord Threat(const std::string& name, int level = 2) {
  ThreatRecord t;
  t.name = name;
  t.description = name + " shows adverts.";
  t.url = "http://example.com/" + name;
  t.level = level;
  return t;
}

// A fresh file name in the temporary folder; removed at the end of the test.
class TempFile {
 public:
  TempFile() {
    std::random_device rd;
    path_ = testing::TempDir() + "qx_ignorelist_" + std::to_string(rd()) + ".dat";
  }
  ~TempFile() { Env::Default()->RemoveFile(path_); }
  const std::string& path() const { return path_; }
  std::string Read() const {
    std::string s;
    Env::Default()->ReadFileToString(path_, &s);
    return s;
  }
  void Write(const std::string& data) const {
    ASSERT_TRUE(Env::Default()->WriteFileAtomically(path_, data));
  }

 private:
  std::string path_;
};

std::vector<std::string> Paths(const CIgnoreList& list) {
  std::vector<std::string> out;
  for (const auto& kv : list) out.emplace_back(kv.second.Path());
  return out;
}

TEST(IgnoreEntryTest, RecordLayout) {
  ThreatRecord t = Threat("Demo");
  t.level = -3;
  IgnoreEntry e = MakeIgnoreEntry("ABC", 4, t);
  EXPECT_EQ(e.crc, 0xA3830348u);  // CRC-32 of "ABC"
  std::string bytes = e.ToBytes();
  ASSERT_EQ(bytes.size(), 5892u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("ABC\0", 4));
  EXPECT_EQ(bytes.substr(1024, 5), std::string("Demo\0", 5));
  EXPECT_EQ(bytes.substr(1536, 19), std::string("Demo shows adverts.", 19));
  EXPECT_EQ(bytes.substr(5632, 23), "http://example.com/Demo");
  EXPECT_EQ(static_cast<int32_t>(U32At(bytes, 5880)), -3);
  EXPECT_EQ(U32At(bytes, 5884), 0xA3830348u);
  EXPECT_EQ(U32At(bytes, 5888), 4u);
  // Everything after each terminator is zero.
  size_t nonzero = 0;
  for (char c : bytes) nonzero += c != 0;
  EXPECT_EQ(nonzero, 3u + 4 + 19 + 23 + 4 + 4 + 1);

  IgnoreEntry back = IgnoreEntry::FromBytes(bytes);
  EXPECT_EQ(back.ToBytes(), bytes);
}

TEST(IgnoreEntryTest, LongTextsAreCutAndKeepTheirTerminator) {
  ThreatRecord t = Threat("x");
  t.name = std::string(600, 'N');
  t.description = std::string(5000, 'D');
  t.url = std::string(248, 'U');
  std::string path(2000, 'P');
  IgnoreEntry e = MakeIgnoreEntry(path, 5, t);
  EXPECT_EQ(e.Path(), std::string(1023, 'P'));
  EXPECT_EQ(e.Name(), std::string(511, 'N'));
  EXPECT_EQ(e.Description(), std::string(4095, 'D'));
  EXPECT_EQ(e.Url(), std::string(247, 'U'));
  EXPECT_EQ(e.path[1023], '\0');
  EXPECT_EQ(e.crc, Crc32(std::string(1023, 'P')));  // the CRC of the path as stored
}

// A double-byte code page, standing in for one Wine's test prefix does not
// use: bytes 0x81 to 0x9F lead a two-byte character.
bool FakeLead(unsigned char b) { return b >= 0x81 && b <= 0x9F; }

TEST(TextFieldTest, FittingLengthCutsAtCharacterBoundaries) {
  struct Case {
    std::string text;
    size_t field;
    size_t expected;
  } cases[] = {
      {"", 4, 0},
      {"abc", 4, 3},
      {"abcd", 4, 3},
      {std::string("ab\0cd", 5), 8, 2},          // a zero byte ends the text
      {"a\x81\x40", 4, 3},                       // fits whole
      {"ab\x81\x40", 4, 2},                      // the pair would be split: left out
      {"\x81\x40\x81\x40\x81\x40", 6, 4},        // only whole pairs
      {"a\x81", 2, 1},                           // a lead byte at the very end is one byte
      {"ab\x81", 3, 2},
      {"abc", 1, 0},
      {"abc", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FittingLength(c.text, c.field, FakeLead), c.expected) << c.text << " in " << c.field;
  }
  // Single-byte text natively and under Wine's Windows-1252: every byte is a character.
  EXPECT_EQ(FittingLength("ab\x81\x40", 4), 3u);
}

TEST(TextFieldTest, CopyToFieldZeroFillsAndFieldTextStopsAtTheField) {
  char field[6];
  std::memset(field, 'x', sizeof field);
  CopyToField("ab", field, sizeof field);
  EXPECT_EQ(std::string(field, 6), std::string("ab\0\0\0\0", 6));
  std::memset(field, 'y', sizeof field);
  EXPECT_EQ(FieldText(field, sizeof field), "yyyyyy");  // no terminator: stops at the end
}

TEST(IgnoreEntryTest, FromBytesTerminatesDamagedFields) {
  std::string bytes(IgnoreEntry::kSize, 'A');
  IgnoreEntry e = IgnoreEntry::FromBytes(bytes);
  EXPECT_EQ(e.Path().size(), 1023u);
  EXPECT_EQ(e.Name().size(), 511u);
  EXPECT_EQ(e.Description().size(), 4095u);
  EXPECT_EQ(e.Url().size(), 247u);
  EXPECT_EQ(e.crc, 0x41414141u);
  IgnoreEntry shorter = IgnoreEntry::FromBytes("C:\\X");
  EXPECT_EQ(shorter.Path(), "C:\\X");
  EXPECT_EQ(shorter.crc, 0u);
}

TEST(IgnoreListTest, IsIgnoredComparesOnlyWithinTheCrc) {
  TempFile file;
  CIgnoreList list(nullptr, file.path());
  list.insert(MakeIgnoreEntry("C:\\Program Files\\Demo\\demo.exe", 4, Threat("Demo")));
  list.insert(MakeIgnoreEntry(kCollidingA, 4, Threat("Demo")));
  ASSERT_EQ(Crc32(kCollidingA), Crc32(kCollidingB));
  EXPECT_TRUE(list.isIgnored("C:\\Program Files\\Demo\\demo.exe"));
  // Another letter case gives another CRC, so it is not ignored.
  EXPECT_FALSE(list.isIgnored("C:\\PROGRAM FILES\\DEMO\\DEMO.EXE"));
  EXPECT_FALSE(list.isIgnored("C:\\Program Files\\Demo"));
  EXPECT_TRUE(list.isIgnored(kCollidingA));
  EXPECT_FALSE(list.isIgnored(kCollidingB));  // same CRC, other path
  EXPECT_FALSE(list.isIgnored(""));
}

TEST(IgnoreListTest, OrderIsByCrcThenInsertion) {
  TempFile file;
  CIgnoreList list(nullptr, file.path());
  const char* paths[] = {"C:\\a.exe", "C:\\b.exe", "C:\\c.exe", "C:\\d.exe", kCollidingB,
                         kCollidingA};
  for (const char* p : paths) list.insert(MakeIgnoreEntry(p, 4, Threat("T")));
  std::vector<std::string> got = Paths(list);
  ASSERT_EQ(got.size(), 6u);
  uint32_t last = 0;
  for (const std::string& p : got) {
    EXPECT_GE(Crc32(p), last) << p;
    last = Crc32(p);
  }
  auto b = std::find(got.begin(), got.end(), kCollidingB);
  ASSERT_NE(b, got.end());
  ASSERT_NE(b + 1, got.end());
  EXPECT_EQ(*(b + 1), kCollidingA);  // equal CRCs keep the order they were added in
}

TEST(IgnoreListTest, RemoveTakesAllEqualEntriesAndNothingOnACollision) {
  TempFile file;
  CIgnoreList list(nullptr, file.path());
  IgnoreEntry e = MakeIgnoreEntry("C:\\Demo\\x.dll", 1, Threat("Demo"));
  EXPECT_TRUE(list.add(e));
  EXPECT_TRUE(list.add(e));
  list.insert(MakeIgnoreEntry(kCollidingA, 4, Threat("A")));
  list.insert(MakeIgnoreEntry(kCollidingB, 4, Threat("B")));
  EXPECT_EQ(list.size(), 4u);

  EXPECT_FALSE(list.remove("C:\\Demo\\y.dll"));
  EXPECT_TRUE(list.remove("C:\\Demo\\x.dll"));  // both equal entries
  EXPECT_EQ(list.size(), 2u);
  EXPECT_FALSE(list.remove(kCollidingA));  // kCollidingB shares the CRC
  EXPECT_EQ(list.size(), 2u);

  // remove() saved: the file holds what the list holds.
  CIgnoreList again(nullptr, file.path());
  EXPECT_EQ(again.load(), IgnoreLoadResult::kLoaded);
  EXPECT_EQ(Paths(again), Paths(list));
}

// The codec's output for one record alone (without the codec header).
std::string EncodeRecord(const IgnoreEntry& e) {
  CCodecStream s;
  s.SetKey(kIgnoreListKey);
  s.SetOptions("", 1, 1);
  s.SetDirection(CCodecStream::kEncode);
  s.Truncate();
  s.Rewind();
  std::string record = e.ToBytes();
  EXPECT_TRUE(s.Process(record.data(), record.size()));
  std::string out(s.Length(), '\0');
  s.Rewind();
  s.ReadOut(&out[0], out.size());
  return out;
}

TEST(IgnoreListTest, SaveAndLoadRoundTripInTheFileLayout) {
  TempFile file;
  CIgnoreList list(nullptr, file.path());
  // A record that encodes shorter than the 80-byte codec header, and one that
  // does not (a description that does not compress).
  IgnoreEntry small = MakeIgnoreEntry("HKEY_LOCAL_MACHINE\\Software\\Demo", 3, Threat("Small"));
  ThreatRecord noisy = Threat("Noisy", 1);
  std::mt19937 rng(7);
  noisy.description.clear();
  for (int i = 0; i < 3000; ++i) noisy.description.push_back(static_cast<char>('!' + rng() % 90));
  IgnoreEntry big = MakeIgnoreEntry("C:\\Noisy\\n\xE9w.exe", 4, noisy);
  IgnoreEntry odd = MakeIgnoreEntry("C:\\odd.exe", 6, ThreatRecord());
  odd.crc = 7;  // a stored CRC is taken as it is
  list.insert(big);
  list.insert(small);
  list.insert(odd);
  ASSERT_TRUE(list.save());

  std::string image = file.Read();
  ASSERT_GT(image.size(), 144u);
  EXPECT_EQ(image.substr(0, 13), std::string("\x00\x00\x80\x3FIGNORELST", 13));
  EXPECT_EQ(image.substr(13, 131), std::string(131, '\0'));

  // Blocks in list order: the odd one (CRC 7) first, then by CRC.
  std::vector<const IgnoreEntry*> order;
  for (const auto& kv : list) order.push_back(&kv.second);
  ASSERT_EQ(order[0]->crc, 7u);
  size_t pos = 144;
  std::string header = CodecHeader().Serialize();
  header.replace(64, 8, std::string("\x01\0\0\0\x01\0\0\0", 8));  // encipher, compress on
  for (size_t i = 0; i < order.size(); ++i) {
    std::string enc = EncodeRecord(*order[i]);
    uint32_t length = U32At(image, pos);
    std::string block = image.substr(pos + 4, length);
    if (i == 0) {
      // The first block keeps the rest of the codec header behind the record.
      ASSERT_LT(enc.size(), header.size());
      EXPECT_EQ(block, enc + header.substr(enc.size()));
    } else {
      EXPECT_EQ(block, enc) << i;
    }
    pos += 4 + length;
  }
  EXPECT_EQ(pos, image.size());

  CIgnoreList loaded(nullptr, file.path());
  ASSERT_EQ(loaded.load(), IgnoreLoadResult::kLoaded);
  ASSERT_EQ(loaded.size(), 3u);
  auto a = list.begin();
  for (auto b = loaded.begin(); b != loaded.end(); ++a, ++b) {
    EXPECT_EQ(a->first, b->first);
    EXPECT_EQ(a->second.ToBytes(), b->second.ToBytes());
  }
  EXPECT_TRUE(loaded.isIgnored("C:\\Noisy\\n\xE9w.exe"));
  EXPECT_FALSE(loaded.isIgnored("C:\\odd.exe"));  // filed under its stored CRC
}

TEST(IgnoreListTest, FirstBlockDecodesWhateverTheRecordsLength) {
  // Alone in the file, the short record's block is the padded 80 bytes.
  TempFile file;
  CIgnoreList list(nullptr, file.path());
  list.add(MakeIgnoreEntry("C:\\x", 4, ThreatRecord()));
  EXPECT_EQ(U32At(file.Read(), 144), 80u);
  CIgnoreList loaded(nullptr, file.path());
  EXPECT_EQ(loaded.load(), IgnoreLoadResult::kLoaded);
  EXPECT_EQ(Paths(loaded), std::vector<std::string>{"C:\\x"});
}

TEST(IgnoreListTest, LoadOutcomesOfHeaderAndVersion) {
  std::string header(144, '\0');
  std::memcpy(&header[0], "\x00\x00\x80\x3FIGNORELST", 13);
  std::string other_signature = header;
  other_signature.replace(4, 9, "SOMETHING");
  std::string version2 = header;
  version2.replace(0, 4, std::string("\x00\x00\x00\x40", 4));
  struct Case {
    const char* what;
    std::string content;
    IgnoreLoadResult result;
    bool kept;
  } cases[] = {
      {"header only", header, IgnoreLoadResult::kLoaded, true},
      {"signature is not checked", other_signature, IgnoreLoadResult::kLoaded, true},
      {"short header", header.substr(0, 20), IgnoreLoadResult::kLoaded, true},
      {"version 2.0", version2, IgnoreLoadResult::kWrongVersion, false},
      {"version as a double", std::string("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8) + header,
       IgnoreLoadResult::kWrongVersion, false},
      {"three bytes", header.substr(0, 3), IgnoreLoadResult::kWrongVersion, false},
      {"empty file", "", IgnoreLoadResult::kWrongVersion, false},
  };
  for (const Case& c : cases) {
    TempFile file;
    file.Write(c.content);
    CIgnoreList list(nullptr, file.path());
    list.insert(MakeIgnoreEntry("C:\\stale", 4, Threat("S")));
    EXPECT_EQ(list.load(), c.result) << c.what;
    EXPECT_TRUE(list.empty()) << c.what;
    EXPECT_EQ(Env::Default()->FileExists(file.path()), c.kept) << c.what;
  }
  TempFile missing;
  CIgnoreList list(nullptr, missing.path());
  EXPECT_EQ(list.load(), IgnoreLoadResult::kMissing);
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(Env::Default()->FileExists(missing.path()));
}

// A block that does not decode but whose length is whole is passed over; a
// file cut inside a block keeps the entries before the cut, and a save never
// replaces such a file.
TEST(IgnoreListTest, DamagedBlocksAreSkippedAndCutFilesAreNeverOverwritten) {
  TempFile file;
  {
    CIgnoreList list(nullptr, file.path());
    for (const char* p : {"C:\\one.exe", "C:\\two.exe", "C:\\three.exe"})
      list.insert(MakeIgnoreEntry(p, 4, Threat(p)));
    ASSERT_TRUE(list.save());
  }
  std::string image = file.Read();
  std::vector<size_t> starts;  // where each block's length stands
  for (size_t pos = 144; pos < image.size(); pos += 4 + U32At(image, pos)) starts.push_back(pos);
  ASSERT_EQ(starts.size(), 3u);
  CIgnoreList whole(nullptr, file.path());
  whole.load();
  std::vector<std::string> all = Paths(whole);

  std::string huge_length = image.substr(0, starts[2]) + std::string("\xFF\xFF\xFF\x7F", 4) + "abc";
  std::string flipped = image;
  flipped[starts[1] + 10] ^= 0x55;
  std::string zero_length = image.substr(0, starts[1]) + std::string(4, '\0');
  std::string flipped_first = image;
  flipped_first[starts[0] + 10] ^= 0x55;
  std::string empty_between = image.substr(0, starts[1]) + std::string(4, '\0') + image.substr(starts[1]);
  struct Case {
    const char* what;
    std::string content;
    std::vector<size_t> kept;  // positions in `all`
    bool cut;                  // the file was not read to its end
  } cases[] = {
      {"two bytes of a length", image.substr(0, starts[2] + 2), {0, 1}, true},
      {"length without data", image.substr(0, starts[2] + 4), {0, 1}, true},
      {"data cut short", image.substr(0, image.size() - 1), {0, 1}, true},
      {"length past the end", huge_length, {0, 1}, true},
      {"damaged data", flipped, {0, 2}, false},
      {"damaged first block", flipped_first, {1, 2}, false},
      {"empty block at the end", zero_length, {0}, false},
      {"empty block between", empty_between, {0, 1, 2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    file.Write(c.content);
    CIgnoreList list(nullptr, file.path());
    EXPECT_EQ(list.load(), IgnoreLoadResult::kLoaded);
    std::vector<std::string> expected;
    for (size_t k : c.kept) expected.push_back(all[k]);
    EXPECT_EQ(Paths(list), expected);
    EXPECT_EQ(c.cut, list.keeps_file());

    // A change after the load: saved over a file that was read to its end,
    // kept in memory only when the file holds more than the list knows.
    EXPECT_NE(c.cut, list.add(MakeIgnoreEntry("C:\new.exe", 4, Threat("New"))));
    EXPECT_TRUE(list.isIgnored("C:\new.exe"));
    if (c.cut) {
      EXPECT_EQ(c.content, file.Read());
    } else {
      CIgnoreList reread(nullptr, file.path());
      reread.load();
      EXPECT_EQ(expected.size() + 1, reread.size());
      EXPECT_TRUE(reread.isIgnored("C:\new.exe"));
    }
  }
}

// Fails every write, standing in for a full disk; the rest goes to the real
// files.
class FullDiskEnv : public scantest::ForwardingEnv {
 public:
  bool WriteFileAtomically(const std::string&, std::string_view) override { return false; }
  std::unique_ptr<WritableFile> NewWritableFile(const std::string&) override { return nullptr; }
};

TEST(IgnoreListTest, FailedSaveKeepsTheOldFileAndTheListInMemory) {
  TempFile file;
  {
    CIgnoreList list(nullptr, file.path());
    ASSERT_TRUE(list.add(MakeIgnoreEntry("C:\\old.exe", 4, Threat("Old"))));
  }
  std::string before = file.Read();
  FullDiskEnv full;
  CIgnoreList list(&full, file.path());
  ASSERT_EQ(list.load(), IgnoreLoadResult::kLoaded);
  EXPECT_FALSE(list.add(MakeIgnoreEntry("C:\\new.exe", 4, Threat("New"))));
  EXPECT_TRUE(list.isIgnored("C:\\new.exe"));  // kept in memory
  EXPECT_TRUE(list.remove("C:\\old.exe"));
  EXPECT_EQ(file.Read(), before);
}

// The ignore list dialog may delete entries while a scan thread asks about
// every candidate: the scan sees the list before or after each change,
// never half of one.
TEST(IgnoreListTest, ScanReadsWhileEntriesComeAndGo) {
  // A file cut inside its first block: the list never saves over it, which
  // spares every change the file writing.
  TempFile file;
  file.Write(std::string("\x00\x00\x80\x3FIGNORELST", 13) + std::string(131, '\0') + "\x10");
  CIgnoreList list(nullptr, file.path());
  ASSERT_EQ(IgnoreLoadResult::kLoaded, list.load());
  ASSERT_TRUE(list.keeps_file());
  for (int i = 0; i < 10; ++i) list.insert(MakeIgnoreEntry("C:\\kept" + std::to_string(i), 4, Threat("K")));
  std::atomic<bool> stop{false};
  std::atomic<int> misses{0};
  std::thread scan([&] {
    while (!stop) {
      for (int i = 0; i < 10; ++i)
        if (!list.isIgnored("C:\\kept" + std::to_string(i))) ++misses;
      list.isIgnored("C:\\churn7");
    }
  });
  for (int round = 0; round < 300; ++round) {
    for (int i = 0; i < 10; ++i) list.insert(MakeIgnoreEntry("C:\\churn" + std::to_string(i), 4, Threat("C")));
    for (int i = 0; i < 10; ++i) list.remove("C:\\churn" + std::to_string(i));
  }
  stop = true;
  scan.join();
  EXPECT_EQ(0, misses.load());
  EXPECT_EQ(10u, list.size());
}

TEST(IgnoreListTest, DefaultFileIsInTheProgramFolder) {
  CIgnoreList list;
  EXPECT_EQ(list.file(), Env::Default()->ProgramFolder() + "ignorelist.dat");
}

}  // namespace
