#include "base/json.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

constexpr int kMaxDepth = 200;

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  bool ParseDocument(JsonValue* out, std::string* error) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;  // a byte-order mark some editors write
    SkipSpace();
    bool ok = ParseValue(out, 0);
    if (ok) {
      SkipSpace();
      if (pos_ < text_.size()) ok = Fail("unexpected text after the value");
    }
    if (!ok && error) *error = error_;
    return ok;
  }

 private:
  bool Fail(const std::string& what) { return FailAt(pos_, what); }

  bool FailAt(size_t at, const std::string& what) {
    if (!error_.empty()) return false;
    size_t line = 1, column = 1;
    for (size_t i = 0; i < at && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++line;
        column = 1;
      } else if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) {
        ++column;  // columns count characters, not UTF-8 continuation bytes
      }
    }
    error_ = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
    return false;
  }

  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

  void SkipSpace() {
    while (!AtEnd()) {
      char c = text_[pos_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++pos_;
    }
  }

  bool Literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return Fail("unknown word; expected a value");
    pos_ += word.size();
    return true;
  }

  bool ParseValue(JsonValue* out, int depth) {
    if (depth > kMaxDepth) return Fail("nesting deeper than " + std::to_string(kMaxDepth));
    if (AtEnd()) return Fail("unexpected end of text; expected a value");
    char c = Peek();
    switch (c) {
      case '{': return ParseObject(out, depth);
      case '[': return ParseArray(out, depth);
      case '"': {
        std::string s;
        if (!ParseString(&s)) return false;
        *out = JsonValue(std::move(s));
        return true;
      }
      case 't':
        *out = JsonValue(true);
        return Literal("true");
      case 'f':
        *out = JsonValue(false);
        return Literal("false");
      case 'n':
        *out = JsonValue();
        return Literal("null");
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return ParseNumber(out);
        return Fail(std::string("unexpected character '") + Printable(c) + "'; expected a value");
    }
  }

  static std::string Printable(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) return std::string(1, c);
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", u);
    return buf;
  }

  bool ParseObject(JsonValue* out, int depth) {
    ++pos_;  // '{'
    JsonValue obj = JsonValue::Object();
    SkipSpace();
    if (Peek() == '}') {
      ++pos_;
      *out = std::move(obj);
      return true;
    }
    for (;;) {
      SkipSpace();
      if (Peek() != '"') return Fail(AtEnd() ? "unexpected end of text in an object" : "expected a key in double quotes");
      size_t key_at = pos_;
      std::string key;
      if (!ParseString(&key)) return false;
      if (obj.Find(key)) return FailAt(key_at, "duplicate key \"" + key + "\"");
      SkipSpace();
      if (Peek() != ':') return Fail("expected ':' after an object key");
      ++pos_;
      SkipSpace();
      JsonValue v;
      if (!ParseValue(&v, depth + 1)) return false;
      obj.Set(key, std::move(v));
      SkipSpace();
      if (Peek() == ',') {
        ++pos_;
        continue;
      }
      if (Peek() == '}') {
        ++pos_;
        *out = std::move(obj);
        return true;
      }
      return Fail(AtEnd() ? "unexpected end of text in an object" : "expected ',' or '}' in an object");
    }
  }

  bool ParseArray(JsonValue* out, int depth) {
    ++pos_;  // '['
    JsonValue arr = JsonValue::Array();
    SkipSpace();
    if (Peek() == ']') {
      ++pos_;
      *out = std::move(arr);
      return true;
    }
    for (;;) {
      SkipSpace();
      JsonValue v;
      if (!ParseValue(&v, depth + 1)) return false;
      arr.Append(std::move(v));
      SkipSpace();
      if (Peek() == ',') {
        ++pos_;
        continue;
      }
      if (Peek() == ']') {
        ++pos_;
        *out = std::move(arr);
        return true;
      }
      return Fail(AtEnd() ? "unexpected end of text in an array" : "expected ',' or ']' in an array");
    }
  }

  bool Hex4(uint32_t* v) {
    if (text_.size() - pos_ < 4) return Fail("\\u needs four hexadecimal digits");
    uint32_t r = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[pos_ + i];
      r <<= 4;
      if (c >= '0' && c <= '9') r |= c - '0';
      else if (c >= 'a' && c <= 'f') r |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') r |= c - 'A' + 10;
      else return Fail("\\u needs four hexadecimal digits");
    }
    pos_ += 4;
    *v = r;
    return true;
  }

  static void PutUtf8(uint32_t cp, std::string* s) {
    if (cp < 0x80) {
      s->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      s->push_back(static_cast<char>(0xC0 | (cp >> 6)));
      s->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      s->push_back(static_cast<char>(0xE0 | (cp >> 12)));
      s->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      s->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      s->push_back(static_cast<char>(0xF0 | (cp >> 18)));
      s->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      s->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      s->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  // Length of the valid UTF-8 sequence at pos_ (its first byte >= 0x80), or 0.
  size_t Utf8Length() const {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text_.data()) + pos_;
    size_t left = text_.size() - pos_;
    unsigned char b = p[0];
    size_t n;
    uint32_t min;
    if (b >= 0xC2 && b <= 0xDF) n = 2, min = 0x80;
    else if (b >= 0xE0 && b <= 0xEF) n = 3, min = 0x800;
    else if (b >= 0xF0 && b <= 0xF4) n = 4, min = 0x10000;
    else return 0;
    if (left < n) return 0;
    uint32_t cp = b & (0x3F >> (n - 1));
    for (size_t i = 1; i < n; ++i) {
      if ((p[i] & 0xC0) != 0x80) return 0;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
  }

  bool ParseString(std::string* out) {
    ++pos_;  // '"'
    std::string s;
    for (;;) {
      if (AtEnd()) return Fail("unexpected end of text in a string");
      unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        *out = std::move(s);
        return true;
      }
      if (c < 0x20) return Fail("control character in a string; write it as an escape");
      if (c == '\\') {
        ++pos_;
        if (AtEnd()) return Fail("unexpected end of text in a string");
        char e = text_[pos_++];
        switch (e) {
          case '"': s.push_back('"'); break;
          case '\\': s.push_back('\\'); break;
          case '/': s.push_back('/'); break;
          case 'b': s.push_back('\b'); break;
          case 'f': s.push_back('\f'); break;
          case 'n': s.push_back('\n'); break;
          case 'r': s.push_back('\r'); break;
          case 't': s.push_back('\t'); break;
          case 'u': {
            size_t at = pos_ - 2;
            uint32_t cp = 0;
            if (!Hex4(&cp)) return false;
            if (cp >= 0xDC00 && cp <= 0xDFFF) return FailAt(at, "lone low surrogate in \\u escape");
            if (cp >= 0xD800 && cp <= 0xDBFF) {
              uint32_t low = 0;
              if (text_.substr(pos_, 2) != "\\u") return FailAt(at, "high surrogate without its low surrogate");
              pos_ += 2;
              if (!Hex4(&low)) return false;
              if (low < 0xDC00 || low > 0xDFFF) return FailAt(at, "high surrogate without its low surrogate");
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            PutUtf8(cp, &s);
            break;
          }
          default:
            --pos_;
            return Fail(std::string("unknown escape '\\") + Printable(e) + "' in a string");
        }
        continue;
      }
      if (c < 0x80) {
        s.push_back(static_cast<char>(c));
        ++pos_;
        continue;
      }
      size_t n = Utf8Length();
      if (n == 0) return Fail("invalid UTF-8 in a string");
      s.append(text_.substr(pos_, n));
      pos_ += n;
    }
  }

  bool ParseNumber(JsonValue* out) {
    size_t start = pos_;
    bool integral = true;
    if (Peek() == '-') ++pos_;
    if (Peek() == '0') {
      ++pos_;
    } else if (Peek() >= '1' && Peek() <= '9') {
      while (Peek() >= '0' && Peek() <= '9') ++pos_;
    } else {
      return Fail("a number needs digits");
    }
    if (Peek() == '.') {
      integral = false;
      ++pos_;
      if (!(Peek() >= '0' && Peek() <= '9')) return Fail("a number needs digits after '.'");
      while (Peek() >= '0' && Peek() <= '9') ++pos_;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      integral = false;
      ++pos_;
      if (Peek() == '+' || Peek() == '-') ++pos_;
      if (!(Peek() >= '0' && Peek() <= '9')) return Fail("a number needs digits in its exponent");
      while (Peek() >= '0' && Peek() <= '9') ++pos_;
    }
    std::string digits(text_.substr(start, pos_ - start));
    if (integral) {
      errno = 0;
      char* end = nullptr;
      long long v = std::strtoll(digits.c_str(), &end, 10);
      if (errno != ERANGE) {
        *out = JsonValue(static_cast<int64_t>(v));
        return true;
      }
    }
    errno = 0;
    double d = std::strtod(digits.c_str(), nullptr);
    if (errno == ERANGE && std::isinf(d)) return FailAt(start, "number out of range");
    *out = JsonValue(d);
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
  std::string error_;
};

void WriteString(const std::string& s, std::string* out) {
  out->push_back('"');
  for (unsigned char c : s) {
    switch (c) {
      case '"': out->append("\\\""); break;
      case '\\': out->append("\\\\"); break;
      case '\b': out->append("\\b"); break;
      case '\f': out->append("\\f"); break;
      case '\n': out->append("\\n"); break;
      case '\r': out->append("\\r"); break;
      case '\t': out->append("\\t"); break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out->append(buf);
        } else {
          out->push_back(static_cast<char>(c));
        }
    }
  }
  out->push_back('"');
}

void WriteDouble(double d, std::string* out) {
  if (!std::isfinite(d)) {
    out->append("null");
    return;
  }
  char buf[32];
  // The shortest of these that reads back as the same double.
  for (int precision = 15; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, d);
    if (std::strtod(buf, nullptr) == d) break;
  }
  std::string text(buf);
  // Keep it a double when read back: give it a fraction or an exponent.
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  out->append(text);
}

void Newline(int indent, int depth, std::string* out) {
  out->push_back('\n');
  out->append(static_cast<size_t>(indent) * depth, ' ');
}

void Write(const JsonValue& v, int indent, int depth, std::string* out) {
  switch (v.type()) {
    case JsonValue::kNull: out->append("null"); break;
    case JsonValue::kBool: out->append(v.AsBool() ? "true" : "false"); break;
    case JsonValue::kInt: out->append(std::to_string(v.AsInt())); break;
    case JsonValue::kDouble: WriteDouble(v.AsDouble(), out); break;
    case JsonValue::kString: WriteString(v.AsString(), out); break;
    case JsonValue::kArray: {
      if (v.Items().empty()) {
        out->append("[]");
        break;
      }
      out->push_back('[');
      bool first = true;
      for (const JsonValue& item : v.Items()) {
        if (!first) out->push_back(',');
        first = false;
        if (indent > 0) Newline(indent, depth + 1, out);
        Write(item, indent, depth + 1, out);
      }
      if (indent > 0) Newline(indent, depth, out);
      out->push_back(']');
      break;
    }
    case JsonValue::kObject: {
      if (v.Members().empty()) {
        out->append("{}");
        break;
      }
      out->push_back('{');
      bool first = true;
      for (const JsonValue::Member& m : v.Members()) {
        if (!first) out->push_back(',');
        first = false;
        if (indent > 0) Newline(indent, depth + 1, out);
        WriteString(m.first, out);
        out->append(indent > 0 ? ": " : ":");
        Write(m.second, indent, depth + 1, out);
      }
      if (indent > 0) Newline(indent, depth, out);
      out->push_back('}');
      break;
    }
  }
}

}  // namespace

bool ParseJson(std::string_view text, JsonValue* out, std::string* error) {
  JsonValue v;
  Parser parser(text);
  if (!parser.ParseDocument(&v, error)) return false;
  *out = std::move(v);
  return true;
}

std::string WriteJson(const JsonValue& value, int indent) {
  std::string out;
  Write(value, indent, 0, &out);
  return out;
}
