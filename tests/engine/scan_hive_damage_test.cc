// Damaged hives read as far as their cells are sound: a file cut short, and
// pages where bins should start that hold none, in hives of our own and in a
// real damaged SYSTEM hive. What was mended is said, and such a hive is never
// written. Native only: the hives are read through libhivex.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/env.h"
#include "scan/hive_log.h"
#include "scan/posix/hive_editor.h"
#include "scan/posix/hive_file.h"
#include "tests/engine/hive_fixture.h"

namespace {

namespace fs = std::filesystem;

// Every key of a hive, the root included.
size_t CountKeys(HiveFile* hive) {
  size_t keys = 0;
  std::vector<HiveOffset> pending = {hive->Root()};
  std::vector<HiveChild> children;
  while (!pending.empty()) {
    HiveOffset node = pending.back();
    pending.pop_back();
    ++keys;
    hive->Children(node, &children);
    for (const HiveChild& c : children) pending.push_back(c.node);
  }
  return keys;
}

// The offsets (from the first bin) where each bin starts.
std::vector<size_t> BinStarts(const std::string& image) {
  std::vector<size_t> starts;
  const size_t bins = HiveWord(image, 0x28);
  for (size_t at = 0; at < bins && 4096 + at + 12 <= image.size(); at += HiveWord(image, 4096 + at + 8)) {
    starts.push_back(at);
    if (HiveWord(image, 4096 + at + 8) == 0) break;
  }
  return starts;
}

class HiveDamageTest : public testing::Test {
 protected:
  HiveDamageTest() {
    char pattern[] = "/tmp/qxdamageXXXXXX";
    dir_ = mkdtemp(pattern);
    hive_ = dir_ + "/SYSTEM";
    // Enough keys to fill several bins, the first of them holding the root.
    hivetest::HiveWriter w(hive_);
    for (int i = 0; i < 300; ++i) {
      char name[16];
      std::snprintf(name, sizeof(name), "K%03d", i);
      EXPECT_TRUE(w.String(std::string("Set\\") + name, "Value", std::string(200, 'v')));
    }
    EXPECT_TRUE(w.Commit());
    EXPECT_TRUE(Env::Default()->ReadFileToString(hive_, &sound_));
  }
  ~HiveDamageTest() override { fs::remove_all(dir_); }

  std::string dir_, hive_, sound_;
};

TEST_F(HiveDamageTest, DamagedHivesAreReadAsFarAsSound) {
  const std::vector<size_t> bins = BinStarts(sound_);
  ASSERT_GE(bins.size(), 4u);
  std::string error;
  std::unique_ptr<HiveFile> whole = HiveFile::OpenImage(sound_, "SYSTEM", &error);
  ASSERT_TRUE(whole) << error;
  const size_t all_keys = CountKeys(whole.get());
  EXPECT_EQ(all_keys, 302u);

  struct Case {
    const char* name;
    std::string image;
    const char* said;
  } cases[] = {
      {"cut short after its third bin", sound_.substr(0, 4096 + bins[3]),
       "it is shorter than its header says: what it holds was read"},
      {"cut short inside a bin", sound_.substr(0, 4096 + bins[3] + 100),
       "it is shorter than its header says: what it holds was read"},
      {"a bin's page zeroed",
       sound_.substr(0, 4096 + bins[2]) + std::string(4096, '\0') + sound_.substr(4096 + bins[2] + 4096),
       "1 page of it hold no hive data: the rest was read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<HiveFile> hive = HiveFile::OpenImage(c.image, "SYSTEM", &error);
    ASSERT_TRUE(hive) << error;
    EXPECT_EQ(hive->Damage(), c.said);
    const size_t keys = CountKeys(hive.get());
    EXPECT_GT(keys, 2u);
    EXPECT_LT(keys, all_keys);
    EXPECT_FALSE(hive->CheckAll());
    // Never written: the editor refuses it, the file stays as it is.
    std::ofstream(hive_, std::ios::binary | std::ios::trunc) << c.image;
    HiveEditRules rules;
    rules.volume_root = dir_;
    rules.copy_folder = dir_ + "/copies";
    EXPECT_FALSE(HiveEditor::Open(hive_, "C:\\WINDOWS\\system32\\config\\SYSTEM", rules, &error));
    EXPECT_NE(error.find("is damaged"), std::string::npos) << error;
    std::string after;
    ASSERT_TRUE(Env::Default()->ReadFileToString(hive_, &after));
    EXPECT_TRUE(after == c.image);
  }
}

// A real SYSTEM hive with hundreds of pages overwritten: refused whole
// before, most of its keys are read now.
TEST_F(HiveDamageTest, ARealDamagedHiveIsReadAsFarAsSound) {
  const std::string out = dir_ + "/corrupted";
  const std::string command =
      "xz -dc '" + std::string(QX_TEST_HIVES) + "/corrupted_system_hive.xz' > '" + out + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string error;
  std::unique_ptr<HiveFile> hive = HiveFile::Open(out, "SYSTEM", &error);
  ASSERT_TRUE(hive) << error;
  EXPECT_EQ(hive->Damage(), "583 pages of it hold no hive data: the rest was read");
  EXPECT_GT(CountKeys(hive.get()), 1000u);
  EXPECT_NE(hive->Find(hive->Root(), "ControlSet001"), 0u);
}

}  // namespace
#endif  // _WIN32
