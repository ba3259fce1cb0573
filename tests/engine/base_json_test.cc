#include "base/json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
  EXPECT_EQ(v.Find("big")->AsInt(), INT64_MAX);
  EXPECT_EQ(v.Find("d")->type(), JsonValue::kDouble);
  EXPECT_EQ(v.Find("d")->AsDouble(), 25.0);
  EXPECT_EQ(v.Find("s")->AsString(), "a\"b\\c/\n\xC3\xA9\xF0\x9F\x98\x80");
  ASSERT_EQ(v.Find("a")->Items().size(), 3u);
  EXPECT_TRUE(v.Find("a")->Items()[1].is_array());
  EXPECT_TRUE(v.Find("a")->Items()[2].is_object());
  EXPECT_EQ(v.Find("missing"), nullptr);
}

TEST(JsonTest, KeepsKeyOrder) {
  JsonValue v = Parse("{\"z\": 1, \"a\": 2, \"m\": 3}");
  ASSERT_EQ(v.Members().size(), 3u);
  EXPECT_EQ(v.Members()[0].first, "z");
  EXPECT_EQ(v.Members()[1].first, "a");
  EXPECT_EQ(v.Members()[2].first, "m");
  EXPECT_EQ(WriteJson(v), "{\"z\":1,\"a\":2,\"m\":3}");
}

TEST(JsonTest, IntegersTooLargeBecomeDoubles) {
  JsonValue v = Parse("[9223372036854775808, -0, 1.0]");
  EXPECT_EQ(v.Items()[0].type(), JsonValue::kDouble);
  EXPECT_EQ(v.Items()[1].type(), JsonValue::kInt);
  EXPECT_EQ(v.Items()[2].type(), JsonValue::kDouble);
}

TEST(JsonTest, AcceptsLeadingByteOrderMark) {
  EXPECT_EQ(Parse("\xEF\xBB\xBF[1]").Items().size(), 1u);
}

TEST(JsonTest, RefusesBadInputWithItsPlace) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "line 1, column 1: unexpected end of text; expected a value"},
      {"{\"a\" 1}", "line 1, column 6: expected ':' after an object key"},
      {"[1,\n 2,\n x]", "line 3, column 2: unexpected character 'x'; expected a value"},
      {"[1, 2", "line 1, column 6: unexpected end of text in an array"},
      {"[1 2]", "line 1, column 4: expected ',' or ']' in an array"},
      {"{\"a\": 1,}", "line 1, column 9: expected a key in double quotes"},
      {"{\"a\": 1, \"a\": 2}", "line 1, column 10: duplicate key \"a\""},
      {"\"abc", "line 1, column 5: unexpected end of text in a string"},
      {"\"a\tb\"", "line 1, column 3: control character in a string; write it as an escape"},
      {"\"\\q\"", "line 1, column 3: unknown escape '\\q' in a string"},
      {"\"\\u12\"", "line 1, column 4: \\u needs four hexadecimal digits"},
      {"\"\\ud800x\"", "line 1, column 2: high surrogate without its low surrogate"},
      {"\"\\udc00\"", "line 1, column 2: lone low surrogate in \\u escape"},
      {"\"\xC3\"", "line 1, column 2: invalid UTF-8 in a string"},
      {"\"\xE9t\xE9\"", "line 1, column 2: invalid UTF-8 in a string"},
      {"\"\xED\xA0\x80\"", "line 1, column 2: invalid UTF-8 in a string"},  // encoded surrogate
      {"\"\xC0\xAF\"", "line 1, column 2: invalid UTF-8 in a string"},      // overlong
      {"01", "line 1, column 2: unexpected text after the value"},
      {"-", "line 1, column 2: a number needs digits"},
      {"1.", "line 1, column 3: a number needs digits after '.'"},
      {"1e+", "line 1, column 4: a number needs digits in its exponent"},
      {"1e999", "line 1, column 1: number out of range"},
      {"tru", "line 1, column 1: unknown word; expected a value"},
      {"[1] [2]", "line 1, column 5: unexpected text after the value"},
      {"\"\xC3\xA9\" x", "line 1, column 5: unexpected text after the value"},
  };
  for (const Case& c : cases) {
    JsonValue v("unchanged");
    std::string error;
    EXPECT_FALSE(ParseJson(c.text, &v, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(v.AsString(), "unchanged") << c.text;
  }
}

TEST(JsonTest, RefusesDeepNestingWithoutOverflowingTheStack) {
  std::string deep(100000, '[');
  JsonValue v;
  std::string error;
  EXPECT_FALSE(ParseJson(deep, &v, &error));
  EXPECT_NE(error.find("nesting deeper than 200"), std::string::npos) << error;
  std::string ok = std::string(150, '[') + std::string(150, ']');
  EXPECT_TRUE(ParseJson(ok, &v, &error)) << error;
}

TEST(JsonTest, WriterEscapesAndReadsBack) {
  JsonValue v = JsonValue::Object();
  v.Set("text", "quote\" back\\ nl\n tab\t bell\x07 del\x7F z\xC3\xA9");
  v.Set("zero", std::string("a\0b", 3));
  v.Set("int", int64_t{-9007199254740993});
  v.Set("double", 0.1);
  v.Set("whole", 3.0);
  v.Set("list", JsonValue::Array()).Append(JsonValue());
  EXPECT_EQ(WriteJson(v),
            "{\"text\":\"quote\\\" back\\\\ nl\\n tab\\t bell\\u0007 del\\u007f z\xC3\xA9\","
            "\"zero\":\"a\\u0000b\",\"int\":-9007199254740993,\"double\":0.1,\"whole\":3.0,"
            "\"list\":[null]}");
  EXPECT_EQ(Parse(WriteJson(v)), v);
  EXPECT_EQ(Parse(WriteJson(v, 2)), v);
}

TEST(JsonTest, IndentedLayout) {
  JsonValue v = JsonValue::Object();
  v.Set("a", JsonValue::Array()).Append(1);
  v.Set("b", JsonValue::Object());
  v.Set("c", JsonValue::Array());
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
  EXPECT_EQ(WriteJson(v), "[true,200,7,-5,4294967295,1.8446744073709552e+19]");
}

TEST(JsonTest, SetReplacesInPlace) {
  JsonValue v = JsonValue::Object();
  v.Set("a", 1);
  v.Set("b", 2);
  v.Set("a", "x");
  EXPECT_EQ(WriteJson(v), "{\"a\":\"x\",\"b\":2}");
}

TEST(JsonTest, NonFiniteDoublesAreWrittenAsNull) {
  JsonValue v = JsonValue::Array();
  v.Append(1e308 * 10);
  EXPECT_EQ(WriteJson(v), "[null]");
}

}  // namespace
