// The checksum map: growth, replacement and byte-exact keys.
#include "db/checksum_map.h"

#include <gtest/gtest.h>

#include <string>

#include "db/threat_record.h"

namespace {

TEST(ChecksumMapTest, EveryKeyIsFoundThroughGrowthAndLaterEntriesReplace) {
  ThreatRecord a, b;
  ChecksumMap map;
  map.Reserve(3);  // fewer than come: the map grows on its own
  for (int i = 0; i < 5000; ++i) map.Set("key" + std::to_string(i), &a);
  for (int i = 0; i < 5000; i += 2) map.Set("key" + std::to_string(i), &b);
  EXPECT_EQ(map.size(), 5000u);
  for (int i = 0; i < 5000; ++i)
    ASSERT_EQ(map.Find("key" + std::to_string(i)), i % 2 == 0 ? &b : &a) << i;
  struct {
    const char* key;
    bool found;
  } cases[] = {{"key5000", false}, {"KEY1", false}, {"key1 ", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(map.Find(c.key) != nullptr, c.found) << c.key;
  // Keys are whole byte strings: an empty key and a zero byte are keys too.
  map.Set("", &a);
  map.Set(std::string("k\0x", 3), &b);
  EXPECT_EQ(map.Find(""), &a);
  EXPECT_EQ(map.Find(std::string("k\0x", 3)), &b);
  EXPECT_EQ(map.Find("k"), nullptr);
  map.Clear();
  EXPECT_EQ(map.size(), 0u);
  EXPECT_EQ(map.Find("key1"), nullptr);
}

}  // namespace
