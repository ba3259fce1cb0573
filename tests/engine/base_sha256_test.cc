/*
 * Checks SHA-256 and HMAC-SHA-256 against known digests. It also checks that the streaming Sha256
 * and HmacSha256 classes, fed by Update calls of any size and then Finish, give the same result as
 * the one-call Sha256Of and HmacSha256Of.
 */
#include "base/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Turns raw digest bytes into lowercase hex, high nibble first, to compare with the listed
// strings.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

}  // namespace

// FIPS 180-4's examples and lengths on both sides of the padding's edge.
TEST(Sha256Test, KnownDigests) {
  struct Case {
    std::string data;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data.substr(0, 20));
    EXPECT_EQ(Hex(Sha256Of(c.data)), c.digest);
  }
}

// Pieces of any size give the digest of the whole, whichever block edge
// they cross.
TEST(Sha256Test, PiecesGiveTheDigestOfTheWhole) {
  std::string data;
  for (int i = 0; i < 300; ++i) data.push_back(static_cast<char>(i * 7));
  // A 55-byte message still fits its padding and 8-byte length in one 64-byte block, while 56
  // bytes needs a second block. 119 and 120 are the same edge one block later.
  for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 300u}) {
    const std::string whole = Sha256Of(data.substr(0, length));
    for (size_t piece : {1u, 3u, 63u, 64u, 100u}) {
      Sha256 hash;
      // The last piece is shortened to what remains, so every byte is hashed exactly once.
      for (size_t at = 0; at < length; at += piece) hash.Update(data.substr(at, std::min(piece, length - at)));
      EXPECT_EQ(hash.Finish(), whole) << length << " in pieces of " << piece;
    }
  }
}

// RFC 4231's cases 1, 2 and 6 (a key longer than a block).
TEST(HmacSha256Test, KnownMacs) {
  struct Case {
    std::string key, data;
    const char* mac;
  };
  const Case cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(HmacSha256Of(c.key, c.data)), c.mac);
    HmacSha256 mac(c.key);
    // Splitting after three bytes checks that the incremental MAC matches the one-call result.
    mac.Update(c.data.substr(0, 3));
    mac.Update(c.data.substr(3));
    EXPECT_EQ(Hex(mac.Finish()), c.mac);
  }
}

TEST(HmacSha256Test, ConstantTimeEquality) {
  EXPECT_TRUE(EqualInConstantTime("abc", "abc"));
  EXPECT_FALSE(EqualInConstantTime("abc", "abd"));
  // Strings of different lengths are unequal, and two empty strings are equal.
  EXPECT_FALSE(EqualInConstantTime("abc", "ab"));
  EXPECT_TRUE(EqualInConstantTime("", ""));
}
