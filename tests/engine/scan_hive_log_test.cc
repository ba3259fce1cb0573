// Recovery of dirty hives from their transaction logs: small hives and logs
// of our own, in both log formats, with exact expectations, and a real
// Windows 10 hive whose logs hold its latest changes. Native only: the
// hives are written and read back through libhivex.
#ifndef _WIN32
#include "scan/hive_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/env.h"
#include "scan/posix/hive_file.h"
#include "tests/engine/hive_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kBins = 4096;

using hivetest::Dirty;
using hivetest::Entry;
using hivetest::LogHeader;
using hivetest::Word;

// An old-format log that takes the hive from before to after: a bitmap of
// the 512-byte pages that differ, then those pages.
std::string OldLog(const std::string& before, const std::string& after, uint32_t sequence) {
  const size_t bins = after.size() - kBins;
  std::string bitmap(bins / 512 / 8, '\0'), pages;
  for (size_t page = 0; page < bins / 512; ++page) {
    const size_t at = kBins + page * 512;
    if (at + 512 <= before.size() && before.compare(at, 512, after, at, 512) == 0) continue;
    bitmap[page / 8] = static_cast<char>(bitmap[page / 8] | (1 << (page % 8)));
    pages += after.substr(at, 512);
  }
  std::string header = LogHeader(before, sequence, 1);
  hivetest::Put32(&header, 0x28, static_cast<uint32_t>(bins));
  hivetest::Put32(&header, 0x1FC, HiveHeaderChecksum(header));
  std::string log = header + "DIRT" + bitmap;
  log.resize((log.size() + 511) / 512 * 512, '\0');
  return log + pages;
}

// The hive as written at another time: its header's timestamp differs.
std::string Stamped(std::string hive) {
  hivetest::Put32(&hive, 12, HiveWord(hive, 12) ^ 0x5A5A5A5A);
  hivetest::SetHeaderChecksum(&hive);
  return hive;
}

class HiveLogTest : public testing::Test {
 protected:
  HiveLogTest() {
    char pattern[] = "/tmp/qxhivelogXXXXXX";
    dir_ = mkdtemp(pattern);
    // Three states of one hive, each a change of the one before; the third
    // holds a value large enough to add a bin.
    const std::string path = dir_ + "/hive";
    {
      hivetest::HiveWriter w(path);
      EXPECT_TRUE(w.String("Software\\Vendor", "Old", "first"));
      EXPECT_TRUE(w.Commit());
    }
    first_ = Read(path);
    {
      hivetest::HiveWriter w(path, hivetest::HiveWriter::kKeep);
      EXPECT_TRUE(w.String("Software\\Added", "New", "second"));
      EXPECT_TRUE(w.Commit());
    }
    second_ = Read(path);
    {
      hivetest::HiveWriter w(path, hivetest::HiveWriter::kKeep);
      EXPECT_TRUE(w.Value("Software\\Later", "Big", 3, std::string(20000, 'b')));
      EXPECT_TRUE(w.Commit());
    }
    third_ = Read(path);
  }
  ~HiveLogTest() override { fs::remove_all(dir_); }

  static std::string Read(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(Env::Default()->ReadFileToString(path, &bytes));
    return bytes;
  }

  // The keys below Software that the hive image holds, in the hive's order.
  static std::vector<std::string> SoftwareKeys(const std::string& image) {
    std::string error;
    std::unique_ptr<HiveFile> hive = HiveFile::OpenImage(image, "H", &error);
    EXPECT_TRUE(hive != nullptr) << error;
    std::vector<std::string> names;
    if (!hive) return names;
    EXPECT_TRUE(hive->CheckAll()) << hive->Damage();
    std::vector<HiveChild> children;
    hive->Children(hive->Find(hive->Root(), "Software"), &children);
    for (const HiveChild& c : children) names.push_back(c.name);
    return names;
  }

  std::string dir_, first_, second_, third_;
};

TEST_F(HiveLogTest, DirtyHivesAreReadAsWindowsRecoversThem) {
  const std::string base = Dirty(first_, 20);
  auto entries = [&](uint32_t from) {
    return LogHeader(base, from, 6) + Entry(from, first_, second_) + Entry(from + 1, second_, third_);
  };
  struct Case {
    const char* name;
    std::string hive;
    std::vector<std::string> logs;  // .LOG1, .LOG2
    HiveRecovery::Outcome outcome;
    uint32_t entries;
    std::string expected_bins;  // the bins after recovery
  } cases[] = {
      {"both entries in the first log", base, {entries(20), ""}, HiveRecovery::kRecovered, 2, third_},
      {"one entry in each log", base,
       {LogHeader(base, 20, 6) + Entry(20, first_, second_), LogHeader(base, 21, 6) + Entry(21, second_, third_)},
       HiveRecovery::kRecovered, 2, third_},
      {"the logs in the other order", base,
       {LogHeader(base, 21, 6) + Entry(21, second_, third_), LogHeader(base, 20, 6) + Entry(20, first_, second_)},
       HiveRecovery::kRecovered, 2, third_},
      {"entries after a gap in the numbers", base,
       {LogHeader(base, 20, 6) + Entry(20, first_, second_) + Entry(22, second_, third_), ""},
       HiveRecovery::kRecovered, 1, second_},
      {"entries older than the hive", Dirty(first_, 30), {entries(20), ""}, HiveRecovery::kNotRecovered, 0, ""},
      {"an old-format log", base, {OldLog(first_, second_, 20), ""}, HiveRecovery::kRecovered, 1, second_},
      {"an old-format log of another hive", base, {OldLog(Stamped(first_), second_, 20), ""},
       HiveRecovery::kNotRecovered, 0, ""},
      {"no logs", base, {"", ""}, HiveRecovery::kNotRecovered, 0, ""},
      {"logs that are no logs", base, {std::string(8192, 'x'), "regf"}, HiveRecovery::kNotRecovered, 0, ""},
      {"a clean hive with logs", first_, {entries(20), ""}, HiveRecovery::kClean, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string image = c.hive;
    HiveRecovery result = RecoverHiveFromLogs(&image, c.logs, kMaxHiveSize);
    EXPECT_EQ(result.outcome, c.outcome) << result.why;
    EXPECT_EQ(result.entries, c.entries);
    if (c.outcome != HiveRecovery::kRecovered) {
      EXPECT_TRUE(image == c.hive) << "changed";
      EXPECT_EQ(result.why.empty(), c.outcome == HiveRecovery::kClean) << result.why;
      continue;
    }
    EXPECT_FALSE(HiveIsDirty(image));
    EXPECT_EQ(HiveWord(image, 0x28), c.expected_bins.size() - kBins);
    EXPECT_TRUE(image.compare(kBins, std::string::npos, c.expected_bins, kBins, std::string::npos) == 0)
        << "the bins differ from the hive the logs were written for";
    EXPECT_EQ(SoftwareKeys(image), SoftwareKeys(c.expected_bins));
  }
}

// A damaged entry ends the recovery there: what came before it is applied,
// nothing after it. Its hashes guard every byte.
TEST_F(HiveLogTest, RecoveryStopsAtTheFirstDamagedEntry) {
  const std::string base = Dirty(first_, 20);
  const std::string first_entry = Entry(20, first_, second_);
  const std::string second_entry = Entry(21, second_, third_);
  struct Case {
    const char* name;
    size_t at;  // in the second entry
  } cases[] = {{"its header", 16}, {"a page reference", 40}, {"a page", second_entry.size() - 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string damaged = second_entry;
    damaged[c.at] = static_cast<char>(damaged[c.at] ^ 0x40);
    std::string image = base;
    HiveRecovery result =
        RecoverHiveFromLogs(&image, {LogHeader(base, 20, 6) + first_entry + damaged, ""}, kMaxHiveSize);
    EXPECT_EQ(result.outcome, HiveRecovery::kRecovered);
    EXPECT_EQ(result.entries, 1u);
    EXPECT_EQ(SoftwareKeys(image), SoftwareKeys(second_));
  }
}

// A real Windows 10 hive left dirty (256/255) with fourteen log entries:
// the recovered hive opens sound, its sequence numbers agree with the last
// entry, and it holds keys that only the logs had.
TEST_F(HiveLogTest, RealLogsApplyCleanly) {
  auto unpack = [&](const std::string& name) {
    const std::string out = dir_ + "/" + name;
    const std::string command =
        "xz -dc '" + std::string(QX_TEST_HIVES) + "/" + name + ".xz' > '" + out + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return Read(out);
  };
  const std::string hive = unpack("UsrClass.dat");
  std::vector<std::string> logs = {unpack("UsrClass.dat.LOG1"), unpack("UsrClass.dat.LOG2")};
  ASSERT_TRUE(HiveIsDirty(hive));
  std::string image = hive;
  HiveRecovery result = RecoverHiveFromLogs(&image, logs, kMaxHiveSize);
  ASSERT_EQ(result.outcome, HiveRecovery::kRecovered) << result.why;
  EXPECT_EQ(result.entries, 14u);
  EXPECT_EQ(HiveWord(image, 4), 300u);
  EXPECT_EQ(HiveWord(image, 8), 300u);
  std::string error;
  std::unique_ptr<HiveFile> recovered = HiveFile::OpenImage(image, "UsrClass.dat", &error);
  ASSERT_TRUE(recovered != nullptr) << error;
  EXPECT_TRUE(recovered->CheckAll()) << recovered->Damage();
  std::unique_ptr<HiveFile> stale = HiveFile::OpenImage(hive, "UsrClass.dat", &error);
  ASSERT_TRUE(stale != nullptr) << error;
  // Every key path of each, to find what the logs added.
  auto paths = [](HiveFile* h) {
    std::vector<std::string> out;
    std::vector<std::pair<HiveOffset, std::string>> pending = {{h->Root(), ""}};
    std::vector<HiveChild> children;
    while (!pending.empty()) {
      auto [node, path] = pending.back();
      pending.pop_back();
      out.push_back(path);
      h->Children(node, &children);
      for (const HiveChild& c : children) pending.push_back({c.node, path + "\\" + c.name});
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  std::vector<std::string> before = paths(stale.get()), after = paths(recovered.get());
  std::vector<std::string> added;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
  EXPECT_FALSE(added.empty()) << "the logs add keys";
  EXPECT_NE(before, after);
}

}  // namespace
#endif  // _WIN32
