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

constexpr int kKeys = 40;

std::string KeyName(int i) {
  char name[16];
  std::snprintf(name, sizeof(name), "Set\\K%03d", i);
  return name;
}

// How many of the keys' values read back whole.
int ReadableValues(HiveFile* hive) {
  int readable = 0;
  for (int i = 0; i < kKeys; ++i) {
    HiveOffset key = hive->Find(hive->Root(), KeyName(i));
    std::vector<HiveValue> values;
    if (key != 0) hive->Values(key, &values);
    int type = 0;
    std::string data;
    if (values.size() == 1 && hive->ReadValue(values[0].value, &type, &data) && data.size() == 1500) ++readable;
  }
  return readable;
}

class HiveDamageTest : public testing::Test {
 protected:
  HiveDamageTest() {
    char pattern[] = "/tmp/qxdamageXXXXXX";
    dir_ = mkdtemp(pattern);
    hive_ = dir_ + "/SYSTEM";
    // The keys first, in the first bins; then a value for each, large
    // enough that the values fill the bins after them.
    hivetest::HiveWriter w(hive_);
    for (int i = 0; i < kKeys; ++i) EXPECT_NE(w.Key(KeyName(i)), 0u);
    for (int i = 0; i < kKeys; ++i) EXPECT_TRUE(w.String(KeyName(i), "Value", std::string(1500, 'v')));
    EXPECT_TRUE(w.Commit());
    EXPECT_TRUE(Env::Default()->ReadFileToString(hive_, &sound_));
  }
  ~HiveDamageTest() override { fs::remove_all(dir_); }

  std::string dir_, hive_, sound_;
};

TEST_F(HiveDamageTest, DamagedHivesAreReadAsFarAsSound) {
  const std::vector<size_t> bins = BinStarts(sound_);
  ASSERT_GE(bins.size(), 8u);
  const size_t half = bins[bins.size() / 2], late = bins[bins.size() * 3 / 4];
  std::string error;
  std::unique_ptr<HiveFile> whole = HiveFile::OpenImage(sound_, "SYSTEM", &error);
  ASSERT_TRUE(whole) << error;
  const size_t all_keys = CountKeys(whole.get());
  EXPECT_EQ(all_keys, kKeys + 2u);
  EXPECT_EQ(ReadableValues(whole.get()), kKeys);

  struct Case {
    const char* name;
    std::string image;
    const char* said;
  } cases[] = {
      {"cut short half way", sound_.substr(0, 4096 + half),
       "it is shorter than its header says: what it holds was read"},
      {"cut short inside a bin", sound_.substr(0, 4096 + half + 100),
       "it is shorter than its header says: what it holds was read"},
      {"a bin's page zeroed",
       sound_.substr(0, 4096 + late) + std::string(4096, '\0') + sound_.substr(4096 + late + 4096),
       "1 page of it hold no hive data: the rest was read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<HiveFile> hive = HiveFile::OpenImage(c.image, "SYSTEM", &error);
    ASSERT_TRUE(hive) << error;
    EXPECT_EQ(hive->Damage(), c.said);
    // Every key is in the bins left; of the values, those in them.
    EXPECT_EQ(CountKeys(hive.get()), all_keys);
    const int values = ReadableValues(hive.get());
    EXPECT_GT(values, 0);
    EXPECT_LT(values, kKeys);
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
// before, the keys whose lists lie in sound cells are read now.
TEST_F(HiveDamageTest, ARealDamagedHiveIsReadAsFarAsSound) {
  const std::string out = dir_ + "/corrupted";
  const std::string command =
      "xz -dc '" + std::string(QX_TEST_HIVES) + "/corrupted_system_hive.xz' > '" + out + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string error;
  std::unique_ptr<HiveFile> hive = HiveFile::Open(out, "SYSTEM", &error);
  ASSERT_TRUE(hive) << error;
  EXPECT_NE(hive->Damage().find(" of it hold no hive data: the rest was read"), std::string::npos) << hive->Damage();
  EXPECT_GE(CountKeys(hive.get()), 500u);
  EXPECT_NE(hive->Find(hive->Root(), "ControlSet001"), 0u);
}

}  // namespace
#endif  // _WIN32
