/*
 * Tests the JSON reader and writer. ParseJson either fills a JsonValue or gives a one-line error
 * that starts with a line and column. WriteJson turns a value back into compact or indented text.
 * Objects keep their members in insertion order, and integers stay integers only while they fit
 * int64. Set, Append, Find, Items and Members build and inspect values. Several tests feed
 * WriteJson's output back through ParseJson and compare with operator==, so the writer and reader
 * must agree on every kind of value.
 */
#include "base/json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Parses text that must be valid. On failure the check reports the text and the parser's message,
// and the test goes on with whatever v then holds.
JsonValue Parse(const std::string& text) {
  JsonValue v;
  std::string error;
  EXPECT_TRUE(ParseJson(text, &v, &error)) << text << ": " << error;
  return v;
}

TEST(JsonTest, ParsesEveryKindOfValue) {
  JsonValue v = Parse(
      " {\"n\": null, \"t\": true, \"f\": false, \"i\": -42, \"big\": 9223372036854775807,"
      " \"d\": 2.5e1, \"s\": \"a\\\"b\\\\c\\/\\n\\u00e9\\ud83d\\ude00\", \"a\": [1, [], {}]} \r\n");
  ASSERT_TRUE(v.is_object());
  EXPECT_TRUE(v.Find("n")->is_null());
  EXPECT_TRUE(v.Find("t")->AsBool());
  EXPECT_TRUE(v.Find("f")->is_bool());
  EXPECT_FALSE(v.Find("f")->AsBool());
  EXPECT_EQ(v.Find("i")->AsInt(), -42);
  EXPECT_TRUE(v.Find("i")->is_int());
  // INT64_MAX itself still parses as an integer; one more becomes a double, as the test below
  // shows.
  EXPECT_EQ(v.Find("big")->AsInt(), INT64_MAX);
  EXPECT_EQ(v.Find("d")->type(), JsonValue::kDouble);
  EXPECT_EQ(v.Find("d")->AsDouble(), 25.0);
  EXPECT_EQ(v.Find("s")->AsString(), "a\"b\\c/\n\xC3\xA9\xF0\x9F\x98\x80");
  ASSERT_EQ(v.Find("a")->Items().size(), 3u);
  EXPECT_TRUE(v.Find("a")->Items()[1].is_array());
  EXPECT_TRUE(v.Find("a")->Items()[2].is_object());
  // Find gives nullptr for an absent key, which is distinct from a member holding null.
  EXPECT_EQ(v.Find("missing"), nullptr);
}

TEST(JsonTest, KeepsKeyOrder) {
  JsonValue v = Parse("{\"z\": 1, \"a\": 2, \"m\": 3}");
  ASSERT_EQ(v.Members().size(), 3u);
  EXPECT_EQ(v.Members()[0].first, "z");
  EXPECT_EQ(v.Members()[1].first, "a");
  EXPECT_EQ(v.Members()[2].first, "m");
  // Writing keeps insertion order rather than sorting, and compact output has no spaces.
  EXPECT_EQ(WriteJson(v), "{\"z\":1,\"a\":2,\"m\":3}");
}

TEST(JsonTest, IntegersTooLargeBecomeDoubles) {
  // -0 has no fraction or exponent, so it stays an integer. 1.0 becomes a double because of its
  // fraction, even though its value is whole.
  JsonValue v = Parse("[9223372036854775808, -0, 1.0]");
  EXPECT_EQ(v.Items()[0].type(), JsonValue::kDouble);
  EXPECT_EQ(v.Items()[1].type(), JsonValue::kInt);
  EXPECT_EQ(v.Items()[2].type(), JsonValue::kDouble);
}

TEST(JsonTest, AcceptsLeadingByteOrderMark) {
  // A UTF-8 byte order mark before the value is skipped rather than read as a character.
  EXPECT_EQ(Parse("\xEF\xBB\xBF[1]").Items().size(), 1u);
}

// Each refusal is one line: its place (columns count characters), then the
// reason, in the library's words except for the tools' own rules.
TEST(JsonTest, RefusesBadInputWithItsPlace) {
  struct Case {
    const char* text;
    const char* place;
    const char* reason;  // words the reason holds
  } cases[] = {
      {"", "line 1, column 1: ", "unexpected end of input"},
      {"{\"a\" 1}", "line 1, column 6: ", "expected ':'"},
      {"[1,\n 2,\n x]", "line 3, column 2: ", "invalid literal"},
      {"[1, 2", "line 1, column 6: ", "unexpected end of input; expected ']'"},
      {"[1 2]", "line 1, column 4: ", "expected ']'"},
      {"{\"a\": 1,}", "line 1, column 9: ", "expected string literal"},
      {"{\"a\": 1, \"a\": 2}", "line 1, column 10: ", "duplicate key \"a\""},
      {"[{\"a\": 1},\n {\"b\": {\"q\\\"\": 1, \"c\": 2, \"q\\\"\": 3}}]", "line 2, column 27: ", "duplicate key \"q\"\""},
      {"\"abc", "line 1, column 5: ", "missing closing quote"},
      {"\"a\tb\"", "line 1, column 3: ", "control character U+0009"},
      {"\"\\q\"", "line 1, column 3: ", "forbidden character after backslash"},
      {"\"\\u12\"", "line 1, column 6: ", "4 hex digits"},
      {"\"\\ud800x\"", "line 1, column 8: ", "surrogate U+D800..U+DBFF must be followed"},
      {"\"\\udc00\"", "line 1, column 7: ", "surrogate U+DC00..U+DFFF must follow"},
      {"\"\xC3\"", "line 1, column 3: ", "ill-formed UTF-8"},
      {"\"\xE9t\xE9\"", "line 1, column 3: ", "ill-formed UTF-8"},
      {"\"\xED\xA0\x80\"", "line 1, column 3: ", "ill-formed UTF-8"},  // encoded surrogate
      {"\"\xC0\xAF\"", "line 1, column 2: ", "ill-formed UTF-8"},      // overlong
      {"01", "line 1, column 2: ", "expected end of input"},
      {"-", "line 1, column 2: ", "expected digit after '-'"},
      {"1.", "line 1, column 3: ", "expected digit after '.'"},
      {"1e+", "line 1, column 4: ", "expected digit after exponent sign"},
      {"1e999", "line 1, column 5: ", "number overflow"},
      {"tru", "line 1, column 4: ", "invalid literal"},
      {"[1] [2]", "line 1, column 5: ", "expected end of input"},
      {"\"\xC3\xA9\" x", "line 1, column 5: ", "expected end of input"},
  };
  // Each case checks four things: the error begins with the place, it holds the reason, it stays
  // on one line, and the failed parse leaves v as it was. Worked place: in "{\"a\" 1}" the 1 is
  // the sixth character, so it is column 6. In the last case the accented letter is two bytes but
  // one column, so x falls at column 5.
  for (const Case& c : cases) {
    JsonValue v("unchanged");
    std::string error;
    EXPECT_FALSE(ParseJson(c.text, &v, &error)) << c.text;
    EXPECT_EQ(error.rfind(c.place, 0), 0u) << c.text << ": " << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.text << ": " << error;
    EXPECT_EQ(v.AsString(), "unchanged") << c.text;
  }
  // A long bad token makes no long line.
  std::string error;
  JsonValue v;
  // A control byte after 100000 letters must still give an error under 300 characters, so the
  // message cannot quote the whole string.
  EXPECT_FALSE(ParseJson("\"" + std::string(100000, 'a') + "\x01\"", &v, &error));
  EXPECT_LT(error.size(), 300u) << error;
}

TEST(JsonTest, RefusesDeepNestingWithoutOverflowingTheStack) {
  // 100000 open brackets would exhaust the stack of a parser that recursed without limit; the
  // parse must stop at the depth limit instead.
  std::string deep(100000, '[');
  JsonValue v;
  std::string error;
  EXPECT_FALSE(ParseJson(deep, &v, &error));
  EXPECT_NE(error.find("nesting deeper than 200"), std::string::npos) << error;
  // The outermost array is allowed with 200 more nested inside it, so 201 brackets parse. The
  // 202nd bracket, at column 202, is refused.
  EXPECT_EQ(error, "line 1, column 202: nesting deeper than 200");
  std::string ok = std::string(201, '[') + std::string(201, ']');
  EXPECT_TRUE(ParseJson(ok, &v, &error)) << error;
  std::string objects;
  // Each "{\"k\":" is five characters, so the 202nd brace starts at column 5 × 201 + 1 = 1006.
  for (int i = 0; i < 202; ++i) objects += "{\"k\":";
  EXPECT_FALSE(ParseJson(objects + "1" + std::string(202, '}'), &v, &error));
  EXPECT_EQ(error, "line 1, column 1006: nesting deeper than 200");
}

TEST(JsonTest, WriterEscapesAndReadsBack) {
  JsonValue v = JsonValue::Object();
  v.Set("text", "quote\" back\\ nl\n tab\t bell\x07 del\x7F z\xC3\xA9");
  v.Set("zero", std::string("a\0b", 3));
  // This value is one past -2^53, which a double cannot hold exactly. It checks that integers are
  // written from int64 and not through a double.
  v.Set("int", int64_t{-9007199254740993});
  v.Set("double", 0.1);
  // A whole double is written as 3.0, so reading it back gives a double again and the comparison
  // below holds.
  v.Set("whole", 3.0);
  // Set returns the stored member, so Append adds to the array inside the object.
  v.Set("list", JsonValue::Array()).Append(JsonValue());
  EXPECT_EQ(WriteJson(v),
            "{\"text\":\"quote\\\" back\\\\ nl\\n tab\\t bell\\u0007 del\x7F z\xC3\xA9\","
            "\"zero\":\"a\\u0000b\",\"int\":-9007199254740993,\"double\":0.1,\"whole\":3.0,"
            "\"list\":[null]}");
  EXPECT_EQ(Parse(WriteJson(v)), v);
  // Indented output must read back to the same value as compact output.
  EXPECT_EQ(Parse(WriteJson(v, 2)), v);
}

TEST(JsonTest, IndentedLayout) {
  JsonValue v = JsonValue::Object();
  v.Set("a", JsonValue::Array()).Append(1);
  v.Set("b", JsonValue::Object());
  v.Set("c", JsonValue::Array());
  // Empty containers stay on one line as {} and []. Nonempty ones put each item on its own line,
  // indented two spaces per level, with ": " after each key.
  EXPECT_EQ(WriteJson(v, 2), "{\n  \"a\": [\n    1\n  ],\n  \"b\": {},\n  \"c\": []\n}");
}

TEST(JsonTest, BuildsFromAnyIntegerType) {
  JsonValue v = JsonValue::Array();
  v.Append(true);
  v.Append(static_cast<unsigned char>(200));
  v.Append(size_t{7});
  v.Append(-5LL);
  v.Append(4294967295u);
  v.Append(18446744073709551615ull);
  // A bool stays true rather than 1. The largest unsigned 64-bit value does not fit int64, so it
  // is written as a double.
  EXPECT_EQ(WriteJson(v), "[true,200,7,-5,4294967295,1.8446744073709552e+19]");
}

TEST(JsonTest, SetReplacesInPlace) {
  JsonValue v = JsonValue::Object();
  v.Set("a", 1);
  v.Set("b", 2);
  v.Set("a", "x");
  // Setting an existing key replaces its value in its old place instead of moving it to the end.
  EXPECT_EQ(WriteJson(v), "{\"a\":\"x\",\"b\":2}");
}

TEST(JsonTest, NonFiniteDoublesAreWrittenAsNull) {
  JsonValue v = JsonValue::Array();
  // 1e308 * 10 overflows to infinity, which JSON text cannot express.
  v.Append(1e308 * 10);
  EXPECT_EQ(WriteJson(v), "[null]");
}

}  // namespace
