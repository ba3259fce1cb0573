#include "base/json.h"

#include <cmath>
#include <cstddef>
#include <iterator>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

int64_t JsonValue::AsInt() const {
  if (type_ == kInt) return int_;
  if (type_ == kDouble && std::isfinite(double_) && double_ >= -9.2e18 && double_ <= 9.2e18)
    return static_cast<int64_t>(double_);
  return 0;
}

double JsonValue::AsDouble() const {
  if (type_ == kDouble) return double_;
  if (type_ == kInt) return static_cast<double>(int_);
  return 0;
}

const JsonValue* JsonValue::Find(std::string_view key) const {
  for (const Member& m : members_)
    if (m.first == key) return &m.second;
  return nullptr;
}

JsonValue& JsonValue::Append(JsonValue v) {
  items_.push_back(std::move(v));
  return items_.back();
}

JsonValue& JsonValue::Set(std::string_view key, JsonValue v) {
  for (Member& m : members_) {
    if (m.first == key) {
      m.second = std::move(v);
      return m.second;
    }
  }
  members_.emplace_back(std::string(key), std::move(v));
  return members_.back().second;
}

bool JsonValue::operator==(const JsonValue& other) const {
  if (type_ != other.type_) return false;
  switch (type_) {
    case kNull: return true;
    case kBool: return bool_ == other.bool_;
    case kInt: return int_ == other.int_;
    case kDouble: return double_ == other.double_;
    case kString: return string_ == other.string_;
    case kArray: return items_ == other.items_;
    case kObject: return members_ == other.members_;
  }
  return false;
}

namespace {

using Json = nlohmann::ordered_json;

constexpr int kMaxDepth = 200;
// A refusal's reason is one line of at most this many bytes: the library
// quotes the token it read last, which may be a whole long string.
constexpr size_t kMaxReason = 200;

// Reads the text a byte at a time, as the library does, and keeps how far
// it got, so that refusals of the parser callback have their place.
class TrackingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackingIterator(const char* at, const char** reached) : at_(at), reached_(reached) {}
  reference operator*() const { return *at_; }
  TrackingIterator& operator++() {
    *reached_ = ++at_;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TrackingIterator& other) const { return at_ == other.at_; }
  bool operator!=(const TrackingIterator& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  const char** reached_;
};

// What the parser callback refuses, at a byte offset of the text.
struct Refusal {
  size_t offset;
  std::string what;
};

// "line L, column C: what", the column counting characters, not bytes.
std::string Place(std::string_view text, size_t offset, std::string_view what) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++column;
    }
  }
  std::string reason(what.substr(0, kMaxReason));
  if (what.size() > kMaxReason) reason += "...";
  for (char& c : reason)
    if (c == '\n' || c == '\r') c = ' ';
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + reason;
}

// The library's reason without its own prefix and place.
std::string LibraryReason(const char* what) {
  std::string_view text(what);
  const size_t place = text.find("column ");
  if (place != std::string_view::npos) {
    const size_t colon = text.find(": ", place);
    if (colon != std::string_view::npos) return std::string(text.substr(colon + 2));
  }
  const size_t bracket = text.find("] ");
  return std::string(bracket == std::string_view::npos ? text : text.substr(bracket + 2));
}

// The offset of the opening quote of the string token that ends just before
// end (the reader stands right after a key's closing quote).
size_t StringTokenStart(std::string_view text, size_t end) {
  size_t i = end > 0 ? end - 1 : 0;  // the closing quote
  while (i > 0) {
    --i;
    if (text[i] != '"') continue;
    // A quote preceded by an odd number of backslashes is escaped.
    size_t slashes = 0;
    while (slashes < i && text[i - 1 - slashes] == '\\') ++slashes;
    if (slashes % 2 == 0) return i;
  }
  return 0;
}

JsonValue FromLibrary(const Json& j) {
  switch (j.type()) {
    case Json::value_t::boolean:
      return JsonValue(j.get<bool>());
    case Json::value_t::number_integer:
      return JsonValue(j.get<int64_t>());
    case Json::value_t::number_unsigned:
      return JsonValue(j.get<uint64_t>());  // above the int64 range: a double
    case Json::value_t::number_float:
      return JsonValue(j.get<double>());
    case Json::value_t::string:
      return JsonValue(j.get_ref<const std::string&>());
    case Json::value_t::array: {
      JsonValue out = JsonValue::Array();
      for (const Json& item : j) out.Append(FromLibrary(item));
      return out;
    }
    case Json::value_t::object: {
      JsonValue out = JsonValue::Object();
      for (const auto& member : j.items()) out.Set(member.key(), FromLibrary(member.value()));
      return out;
    }
    default:
      return JsonValue();
  }
}

Json ToLibrary(const JsonValue& v) {
  switch (v.type()) {
    case JsonValue::kBool:
      return v.AsBool();
    case JsonValue::kInt:
      return v.AsInt();
    case JsonValue::kDouble:
      return v.AsDouble();  // not finite: the library writes null
    case JsonValue::kString:
      return v.AsString();
    case JsonValue::kArray: {
      Json out = Json::array();
      for (const JsonValue& item : v.Items()) out.push_back(ToLibrary(item));
      return out;
    }
    case JsonValue::kObject: {
      Json out = Json::object();
      for (const JsonValue::Member& m : v.Members()) out[m.first] = ToLibrary(m.second);
      return out;
    }
    case JsonValue::kNull:
      break;
  }
  return nullptr;
}

}  // namespace

bool ParseJson(std::string_view text, JsonValue* out, std::string* error) {
  const char* reached = text.data();
  // The keys of each object being read, innermost last: a key seen twice is
  // refused, not silently kept or replaced.
  std::vector<std::unordered_set<std::string>> keys;
  const Json::parser_callback_t check = [&](int depth, Json::parse_event_t event, Json& parsed) {
    const size_t offset = static_cast<size_t>(reached - text.data());
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        // The library reads nesting without recursion; the limit keeps what
        // the tools then walk small.
        if (depth > kMaxDepth)
          throw Refusal{offset - 1, "nesting deeper than " + std::to_string(kMaxDepth)};
        if (event == Json::parse_event_t::object_start) keys.emplace_back();
        break;
      case Json::parse_event_t::key: {
        const std::string& key = parsed.get_ref<const std::string&>();
        if (!keys.back().insert(key).second)
          throw Refusal{StringTokenStart(text, offset), "duplicate key \"" + key + "\""};
        break;
      }
      case Json::parse_event_t::object_end:
        keys.pop_back();
        break;
      default:
        break;
    }
    return true;
  };
  try {
    const Json parsed = Json::parse(TrackingIterator(text.data(), &reached),
                                    TrackingIterator(text.data() + text.size(), &reached), check);
    *out = FromLibrary(parsed);
    return true;
  } catch (const Refusal& refusal) {
    *error = Place(text, refusal.offset, refusal.what);
  } catch (const Json::parse_error& e) {
    // e.byte counts from 1 the byte the reader stopped at.
    *error = Place(text, e.byte > 0 ? e.byte - 1 : 0, LibraryReason(e.what()));
  } catch (const Json::exception& e) {
    // A number out of range: where the reader stopped.
    const size_t offset = static_cast<size_t>(reached - text.data());
    *error = Place(text, offset > 0 ? offset - 1 : 0, LibraryReason(e.what()));
  }
  return false;
}

std::string WriteJson(const JsonValue& value, int indent) {
  // Texts that are not UTF-8 are written with U+FFFD in place of the bad
  // bytes, never refused halfway.
  return ToLibrary(value).dump(indent == 0 ? -1 : indent, ' ', false, Json::error_handler_t::replace);
}
