/*
 * Tests CBufferStream, a growable in-memory stream with one read and write position. Writes
 * overwrite or extend from the position, reads stop at the length, and Truncate and Clear reset
 * different parts of the state. The last test runs four threads writing at once and checks that
 * each write lands whole.
 */
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "db/buffer_stream.h"
#include "gtest/gtest.h"

namespace {

// Makes n bytes cycling through 50 values starting at first, so pieces taken at different offsets
// differ.
std::string Bytes(size_t n, char first) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(first + i % 50);
  return s;
}

}  // namespace

TEST(BufferStreamTest, OverwriteKeepsTheLength) {
  CBufferStream s;
  std::string a = Bytes(100, 'A'), b = Bytes(30, 'a');
  ASSERT_TRUE(s.Write(a.data(), a.size()));
  s.SetPosition(0);
  // Writing 30 bytes at position 0 overwrites them and keeps the other 70, so the length stays
  // 100.
  ASSERT_TRUE(s.Write(b.data(), b.size()));
  EXPECT_EQ(s.GetLength(), 100u);
  EXPECT_EQ(s.GetPosition(), 30u);
  EXPECT_EQ(s.Contents(), b + a.substr(30));
}

TEST(BufferStreamTest, ReadsUpToTheEndThenMinusOne) {
  CBufferStream s;
  char buf[64];
  // Read gives -1 whenever the position is at or past the length, not 0.
  EXPECT_EQ(s.Read(buf, sizeof(buf)), -1);  // empty
  std::string a = Bytes(40, 'A');
  s.Write(a.data(), a.size());
  EXPECT_EQ(s.Read(buf, sizeof(buf)), -1);  // position equals length
  s.SetPosition(10);
  EXPECT_EQ(s.Read(buf, 20), 20);
  EXPECT_EQ(std::string(buf, 20), a.substr(10, 20));
  EXPECT_EQ(s.Read(buf, sizeof(buf)), 10);  // the rest only
  EXPECT_EQ(s.Read(buf, sizeof(buf)), -1);
  s.SetPosition(1000);
  EXPECT_EQ(s.Read(buf, sizeof(buf)), -1);  // past the end
  s.SetPosition(0);
  // A zero-length read at a valid position gives 0, not -1.
  EXPECT_EQ(s.Read(buf, 0), 0);
}

TEST(BufferStreamTest, GrowsAcrossManyWritesAndFillsGapsWithZeros) {
  CBufferStream s;
  std::string expect;
  for (int i = 0; i < 300; ++i) {  // crosses the growth step many times
    std::string piece = Bytes(37, static_cast<char>('A' + i % 20));
    ASSERT_TRUE(s.Write(piece.data(), piece.size()));
    expect += piece;
  }
  EXPECT_EQ(s.Contents(), expect);
  // Setting the position five bytes past the end and writing leaves a gap that reads back as
  // zeros. The length grows by 5 + 2 past the old end.
  s.SetPosition(expect.size() + 5);
  s.Write("xy", 2);
  EXPECT_EQ(s.GetLength(), expect.size() + 7);
  EXPECT_EQ(s.Contents(), expect + std::string(5, '\0') + "xy");
}

TEST(BufferStreamTest, TruncateKeepsThePositionClearResetsAll) {
  CBufferStream s;
  std::string a = Bytes(3000, 'A');
  s.Write(a.data(), a.size());
  s.SetPosition(7);
  // Truncate empties the data but keeps position 7. A read there fails, and a write must reset the
  // position first or it would leave a zero gap.
  s.Truncate();
  EXPECT_EQ(s.GetLength(), 0u);
  EXPECT_EQ(s.GetPosition(), 7u);
  char c;
  EXPECT_EQ(s.Read(&c, 1), -1);
  s.SetPosition(0);
  s.Write("new", 3);
  EXPECT_EQ(s.Contents(), "new");

  // Unlike Truncate, Clear resets the position as well as the length.
  s.Clear();
  EXPECT_EQ(s.GetLength(), 0u);
  EXPECT_EQ(s.GetPosition(), 0u);
  s.Write("again", 5);
  EXPECT_EQ(s.Contents(), "again");
}

TEST(BufferStreamTest, ConcurrentWritesAreAtomic) {
  CBufferStream s;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&s, t] {
      std::string piece(16, static_cast<char>('a' + t));
      for (int i = 0; i < 500; ++i) s.Write(piece.data(), piece.size());
    });
  }
  for (auto& th : threads) th.join();
  std::string all = s.Contents();
  ASSERT_EQ(all.size(), 4u * 500 * 16);
  // Every write is 16 bytes from the shared position. If writes are whole, each 16-byte slice
  // holds a single letter. The total is 4 × 500 × 16 = 32000 bytes.
  for (size_t i = 0; i < all.size(); i += 16) {
    EXPECT_EQ(all.substr(i, 16), std::string(16, all[i])) << "torn write at " << i;
  }
}
