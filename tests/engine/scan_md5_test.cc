/*
 * Checks Md5 against fixed digests of short strings, checks that feeding data in small pieces
 * gives the same digest as hashing it in one call, and checks Md5Text and Md5TextWithin on real
 * files. The file tests write scratch files beside the program and remove them when they end.
 * Paths that cannot be read get the text 123 instead of a digest.
 */
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "base/env.h"
#include "scan/md5.h"
#include "gtest/gtest.h"

namespace {

// A scratch folder beside the test program (the program folder on Windows).
std::string Scratch(const std::string& name) {
  // The name is appended directly to the program folder with an md5_test_ prefix, so scratch files
  // from different tests never share a name.
  return Env::Default()->ProgramFolder() + "md5_test_" + name;
}

}  // namespace

TEST(Md5Test, Rfc1321Vectors) {
  struct Case {
    const char* in;
    const char* hex;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) EXPECT_EQ(Md5::HexOf(c.in), c.hex) << c.in;
}

TEST(Md5Test, SplitUpdatesGiveTheSameDigest) {
  std::mt19937 rng(5);
  std::string data(5000, 0);
  for (char& c : data) c = static_cast<char>(rng());
  // Lengths around the 56-byte padding boundary and the 64-byte block.
  for (size_t n : {55, 56, 57, 63, 64, 65, 119, 120, 1024, 5000}) {
    std::string part = data.substr(0, n);
    Md5 md5;
    // Updates come in 7-byte pieces, so pieces cross the 56- and 64-byte boundaries; the last
    // piece is shorter when n is not a multiple of 7 (for n=55 the last piece starts at offset 49
    // and is 6 bytes).
    for (size_t off = 0; off < n; off += 7) md5.Update(part.data() + off, std::min<size_t>(7, n - off));
    uint8_t digest[16];
    md5.Finish(digest);
    EXPECT_EQ(Md5::ToHex(digest), Md5::HexOf(part)) << n;
  }
}

TEST(Md5TextTest, FilesAndUnreadableFiles) {
  Env* env = Env::Default();
  std::string empty = Scratch("empty.bin");
  ASSERT_TRUE(env->WriteFileAtomically(empty, ""));
  EXPECT_EQ(Md5Text(env, empty), "d41d8cd98f00b204e9800998ecf8427e");

  // Longer than one read piece, and not a multiple of 1,024.
  std::string data;
  for (int i = 0; data.size() < 600 * 1024 + 333; ++i) data += std::to_string(i * 7919) + ",";
  std::string big = Scratch("big.bin");
  ASSERT_TRUE(env->WriteFileAtomically(big, data));
  EXPECT_EQ(Md5Text(env, big), Md5::HexOf(data));

  // A missing file is not an error here: it gets the fixed text 123.
  EXPECT_EQ(Md5Text(env, Scratch("missing.bin")), "123");
  EXPECT_EQ(Md5Text(env, env->ProgramFolder()), "123");  // a folder is no file

  env->RemoveFile(empty);
  env->RemoveFile(big);
}

TEST(Md5TextTest, LimitReadsAtMostOneByteMore) {
  Env* env = Env::Default();
  std::string data;
  for (int i = 0; data.size() < 600 * 1024 + 333; ++i) data += std::to_string(i * 104729LL) + ";";
  const uint64_t size = data.size();
  std::string path = Scratch("limited.bin");
  ASSERT_TRUE(env->WriteFileAtomically(path, data));
  struct {
    uint64_t limit;
    bool too_long;
  } cases[] = {
      {size, false}, {size + 1, false}, {UINT64_MAX, false}, {size - 1, true}, {0, true},
      {256 * 1024 - 1, true}, {256 * 1024, true},  // around the size of one read
  };
  for (const auto& c : cases) {
    std::string text = "unset";
    Md5Check check = Md5TextWithin(env, path, c.limit, &text);
    EXPECT_EQ(check, c.too_long ? Md5Check::kTooLong : Md5Check::kText) << c.limit;
    if (!c.too_long) {
      EXPECT_EQ(text, Md5::HexOf(data)) << c.limit;
    }
  }

  std::string empty = Scratch("limited_empty.bin");
  ASSERT_TRUE(env->WriteFileAtomically(empty, ""));
  std::string text;
  // An empty file is within a limit of 0, because its size of 0 does not exceed the limit.
  EXPECT_EQ(Md5TextWithin(env, empty, 0, &text), Md5Check::kText);
  EXPECT_EQ(text, "d41d8cd98f00b204e9800998ecf8427e");
  // What cannot be read has a text, whatever the limit.
  EXPECT_EQ(Md5TextWithin(env, Scratch("missing.bin"), 0, &text), Md5Check::kText);
  EXPECT_EQ(text, "123");

  env->RemoveFile(path);
  env->RemoveFile(empty);
}
