// A small JSON value for the tools' sources and reports, read and written
// through nlohmann's JSON library with the tools' stricter rules. Strings are
// UTF-8; objects keep the order of their keys.
#ifndef QX_BASE_JSON_H_
#define QX_BASE_JSON_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

class JsonValue {
 public:
  enum Type { kNull, kBool, kInt, kDouble, kString, kArray, kObject };
  using Member = std::pair<std::string, JsonValue>;

  JsonValue() = default;  // null
  // Any integer type; an unsigned value above the int64 range becomes a double.
  template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
  JsonValue(T v) : type_(kInt), int_(static_cast<int64_t>(v)) {
    if constexpr (std::is_same_v<T, bool>) {
      type_ = kBool;
      bool_ = v;
      int_ = 0;
    } else if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(int64_t)) {
      if (v > static_cast<T>(INT64_MAX)) {
        type_ = kDouble;
        double_ = static_cast<double>(v);
        int_ = 0;
      }
    }
  }
  JsonValue(double v) : type_(kDouble), double_(v) {}
  JsonValue(const char* s) : type_(kString), string_(s) {}
  JsonValue(std::string s) : type_(kString), string_(std::move(s)) {}
  static JsonValue Array() { return JsonValue(kArray); }
  static JsonValue Object() { return JsonValue(kObject); }

  Type type() const { return type_; }
  bool is_null() const { return type_ == kNull; }
  bool is_bool() const { return type_ == kBool; }
  bool is_int() const { return type_ == kInt; }
  bool is_number() const { return type_ == kInt || type_ == kDouble; }
  bool is_string() const { return type_ == kString; }
  bool is_array() const { return type_ == kArray; }
  bool is_object() const { return type_ == kObject; }

  // Each accessor expects its type; a wrong type gives false, 0 or empty.
  bool AsBool() const { return type_ == kBool && bool_; }
  int64_t AsInt() const;
  double AsDouble() const;
  const std::string& AsString() const { return string_; }
  const std::vector<JsonValue>& Items() const { return items_; }
  const std::vector<Member>& Members() const { return members_; }

  // The value of a key of an object, or nullptr.
  const JsonValue* Find(std::string_view key) const;

  // Builders: an array grows at the end; Set replaces a key's value in place
  // or appends the key.
  JsonValue& Append(JsonValue v);
  JsonValue& Set(std::string_view key, JsonValue v);

  // Same type and value, members in the same order.
  bool operator==(const JsonValue& other) const;
  bool operator!=(const JsonValue& other) const { return !(*this == other); }

 private:
  explicit JsonValue(Type t) : type_(t) {}

  Type type_ = kNull;
  bool bool_ = false;
  int64_t int_ = 0;
  double double_ = 0;
  std::string string_;
  std::vector<JsonValue> items_;
  std::vector<Member> members_;
};

// Parses one JSON text (RFC 8259; surrounding white space and a leading
// byte-order mark allowed). A number without fraction or exponent that fits
// 64 bits is an int, any other a double. On failure returns false, leaves
// *out as it was and sets *error to a one-line reason with its place, the
// column counted in characters, e.g. "line 1, column 10: duplicate key
// \"a\"". Refused besides bad syntax: invalid UTF-8, lone surrogates,
// duplicate keys, nesting deeper than 200.
bool ParseJson(std::string_view text, JsonValue* out, std::string* error);

// Writes a value. indent 0 gives one line; otherwise members and items go on
// lines of their own, indented by that many spaces per level. Strings are
// written as UTF-8 with ", \ and control characters escaped (bytes that are
// not UTF-8 as U+FFFD); a double that is not finite is written as null.
std::string WriteJson(const JsonValue& value, int indent = 0);

#endif  // QX_BASE_JSON_H_
