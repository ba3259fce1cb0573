/*
 * Tests the CRC-32 helper, the upper-casing and case-blind comparison of single-byte text, and the
 * conversions between Windows-1252 and UTF-8. Upper-casing works byte by byte on code page text.
 * The UTF-8 to code page conversion refuses anything it cannot map exactly, leaving its output
 * untouched.
 */
#include <string>

#include "base/cp1252.h"
#include "base/crc32.h"
#include "base/text.h"
#include "gtest/gtest.h"

TEST(Crc32Test, KnownValues) {
  EXPECT_EQ(Crc32("ABC"), 0xA3830348u);
  // The empty string hashes to zero.
  EXPECT_EQ(Crc32(""), 0u);
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);  // the usual check value
  // One bit of difference changes the hash: the names are told apart.
  EXPECT_NE(Crc32("TRACKER"), Crc32("TRACKEr"));
}

TEST(UpperCaseTest, Table) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"c:\\windows\\x.dll", "C:\\WINDOWS\\X.DLL"},
      {"", ""},
      {"%WinDir%", "%WINDIR%"},
      {"\xE0\xE9\xEE\xF5\xFC\xE7\xF1\xFE", "\xC0\xC9\xCE\xD5\xDC\xC7\xD1\xDE"},  // accented letters
      {"\x9A\x9C\x9E\xFF", "\x8A\x8C\x8E\x9F"},  // s and z caron, oe, y diaeresis
      {"\xF7\xDF\xB5", "\xF7\xDF\xB5"},  // division sign, sharp s, micro: unchanged
      {"\xC0\xDE 123 !?", "\xC0\xDE 123 !?"},  // already upper case
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UpperCase(c.in), c.out) << c.in;
    std::string s = c.in;
    // The in-place form must agree with the copying form on every case.
    UpperCaseInPlace(&s);
    EXPECT_EQ(s, c.out);
  }
}

TEST(UpperCaseTest, EqualsNoCase) {
  EXPECT_TRUE(EqualsNoCase("HKEY_local_MACHINE", "hkey_LOCAL_machine"));
  EXPECT_TRUE(EqualsNoCase("caf\xE9", "CAF\xC9"));
  EXPECT_FALSE(EqualsNoCase("tracker", "tracker2"));
  EXPECT_FALSE(EqualsNoCase("a", "b"));
}

TEST(Cp1252Test, RoundTripOfEveryDefinedByte) {
  std::string all;
  // Byte 0 is left out. A result of 0 from Cp1252ToCodePoint marks an undefined byte.
  for (int b = 1; b < 256; ++b) {
    if (Cp1252ToCodePoint(static_cast<unsigned char>(b)) != 0) all.push_back(static_cast<char>(b));
  }
  EXPECT_EQ(all.size(), 250u);  // 255 minus the five undefined positions
  std::string back;
  // Every defined byte must survive the trip to UTF-8 and back unchanged.
  ASSERT_TRUE(Utf8ToCp1252(Cp1252ToUtf8(all), &back));
  EXPECT_EQ(back, all);
}

TEST(Cp1252Test, Conversions) {
  EXPECT_EQ(Cp1252ToUtf8("\x80 caf\xE9 \x9F"), "\xE2\x82\xAC caf\xC3\xA9 \xC5\xB8");
  // An undefined byte becomes the replacement character rather than being dropped. The reverse
  // direction refuses that character, so this direction cannot be undone there.
  EXPECT_EQ(Cp1252ToUtf8(std::string("\x81", 1)), "\xEF\xBF\xBD");  // undefined: U+FFFD

  struct Refused {
    const char* utf8;
    const char* why;
  } refused[] = {
      {"\xC2\x81", "C1 control at an undefined position"},
      {"\xC2\x80", "C1 control U+0080 (the euro sign is U+20AC)"},
      {"\xE4\xB8\xAD", "a character outside the code page"},
      {"\xEF\xBF\xBD", "the replacement character"},
      {"\xC3", "a cut sequence"},
      {"\xC0\xAF", "an overlong form"},
      {"\xED\xA0\x80", "a surrogate"},
      {"\xFF", "not UTF-8 at all"},
  };
  for (const Refused& r : refused) {
    std::string out = "kept";
    EXPECT_FALSE(Utf8ToCp1252(r.utf8, &out)) << r.why;
    // A refusal leaves the output string as it was.
    EXPECT_EQ(out, "kept") << r.why;
  }
  std::string out;
  ASSERT_TRUE(Utf8ToCp1252("\xE2\x82\xAC\xC5\xA0 ok", &out));
  EXPECT_EQ(out, "\x80\x8A ok");
}
