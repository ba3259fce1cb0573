/*
 * Converts the database payload and the ignore list to and from an editable JSON source. Reading
 * goes through SourceReader, which checks each object's keys, each field's type and each integer's
 * range, and stops at the first fault. That fault goes into the caller's error string with a
 * dotted place such as "sections.files.items[2].threat". PayloadFromSource reads the threats
 * before the sections, because every record number in a section is checked against the threat
 * count. The writers emit every field, converting the stored Windows-1252 texts back to UTF-8, so
 * their output can be read back in. CheckRecordNumbers applies the same record rule to a payload
 * that did not come from a source.
 */
#include "tools/quellix_db/db_source.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "base/crc32.h"
#include "base/text.h"
#include "db/item_index.h"
#include "db/threat_record.h"

namespace {

// Index s names payload.sections[s] for both reading and writing. Reordering this table changes
// which JSON key fills which section.
const char* const kSectionNames[kPayloadSectionCount] = {"cookies", "folders", "files", "unused",
                                                         "registry"};

// Reads typed fields out of the source, naming the place of the first fault.
class SourceReader {
 public:
  explicit SourceReader(std::string* error) : error_(error) {}

  // Always returns false so that callers can write "return Fail(...)". An empty where gives the
  // bare message. The whole error string is overwritten, and only the first fault is kept because
  // every caller stops on false.
  bool Fail(const std::string& where, const std::string& what) {
    *error_ = (where.empty() ? std::string() : where + ": ") + what;
    return false;
  }

  // Only rejects a non-object and any member whose name is not in keys. A listed key that is
  // absent is no error here; Text, Int and Array decide whether it must be present.
  bool Object(const JsonValue& v, const std::string& where, std::initializer_list<const char*> keys) {
    if (!v.is_object()) return Fail(where, "expected an object");
    for (const JsonValue::Member& m : v.Members()) {
      bool known = false;
      for (const char* k : keys) known = known || m.first == k;
      if (!known) return Fail(Join(where, m.first), "unknown key");
    }
    return true;
  }

  // An optional array: missing gives nullptr and true.
  bool Array(const JsonValue& obj, const char* key, const std::string& where,
             const JsonValue** out) {
    *out = obj.Find(key);
    // A present non-array fails. A missing key leaves *out null, which callers test before walking
    // items.
    if (*out && !(*out)->is_array()) return Fail(Join(where, key), "expected an array");
    return true;
  }

  // A text converted to Windows-1252; missing gives "" unless required.
  bool Text(const JsonValue& obj, const char* key, const std::string& where, std::string* out,
            bool required = false) {
    const JsonValue* v = obj.Find(key);
    std::string place = Join(where, key);
    if (!v) {
      if (required) return Fail(place, "missing");
      out->clear();
      return true;
    }
    if (!v->is_string()) return Fail(place, "expected a string");
    // Rejected before conversion, with its own message, so it is not reported as a Windows-1252
    // fault.
    if (v->AsString().find('\0') != std::string::npos)
      return Fail(place, "a zero character cannot be stored in a text");
    if (!Utf8ToCp1252(v->AsString(), out))
      return Fail(place, "has a character outside Windows-1252");
    return true;
  }

  // An integer in [lo, hi]; missing gives fallback unless required.
  bool Int(const JsonValue& obj, const char* key, const std::string& where, int64_t lo, int64_t hi,
           int64_t* out, bool required, int64_t fallback = 0) {
    const JsonValue* v = obj.Find(key);
    std::string place = Join(where, key);
    if (!v) {
      if (required) return Fail(place, "missing");
      *out = fallback;
      return true;
    }
    // Only a JSON integer passes, and both bounds are inclusive. For example, kind with lo 0 and
    // hi 6 given 7 fails with "7 is out of range 0 to 6".
    if (!v->is_int()) return Fail(place, "expected a whole number");
    if (v->AsInt() < lo || v->AsInt() > hi)
      return Fail(place, std::to_string(v->AsInt()) + " is out of range " + std::to_string(lo) +
                             " to " + std::to_string(hi));
    *out = v->AsInt();
    return true;
  }

  // Join("", "threats") gives "threats", and Join("threats[0]", "name") gives "threats[0].name".
  // This keeps the top level free of a leading dot.
  static std::string Join(const std::string& where, const std::string& key) {
    return where.empty() ? key : where + "." + key;
  }
  static std::string At(const std::string& where, size_t i) {
    return where + "[" + std::to_string(i) + "]";
  }

 private:
  std::string* error_;
};

// Exactly 32 characters, each 0-9 or a-f; an upper-case digit fails.
bool IsMd5Text(std::string_view s) {
  if (s.size() != 32) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Accepts digits of either case. An odd length fails, and an empty string gives no bytes and true.
// For example, "0aFF" gives the bytes 0x0a and 0xff. On a bad digit, out keeps the bytes already
// decoded.
bool HexToBytes(std::string_view hex, std::string* out) {
  if (hex.size() % 2) return false;
  out->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    int v = 0;
    for (size_t j = i; j < i + 2; ++j) {
      char c = hex[j];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= c - '0';
      else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
      else return false;
    }
    out->push_back(static_cast<char>(v));
  }
  return true;
}

// Two lower-case digits per byte, high nibble first: 0xff gives "ff" and 0x0a gives "0a".
// HexToBytes reads this back byte for byte.
std::string BytesToHex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

std::string Utf8(std::string_view cp1252) { return Cp1252ToUtf8(cp1252); }

// Every field is optional, with texts defaulting to "" and level and confirm to 0. The range is
// that of int32, so the casts below lose nothing.
bool ReadThreat(SourceReader& r, const JsonValue& v, const std::string& where, ThreatRecord* t) {
  int64_t level, confirm;
  if (!r.Object(v, where, {"name", "description", "url", "text4", "text5", "level", "confirm"}) ||
      !r.Text(v, "name", where, &t->name) || !r.Text(v, "description", where, &t->description) ||
      !r.Text(v, "url", where, &t->url) || !r.Text(v, "text4", where, &t->text4) ||
      !r.Text(v, "text5", where, &t->text5) ||
      !r.Int(v, "level", where, INT32_MIN, INT32_MAX, &level, false) ||
      !r.Int(v, "confirm", where, INT32_MIN, INT32_MAX, &confirm, false))
    return false;
  t->level = static_cast<int32_t>(level);
  t->confirm = static_cast<int32_t>(confirm);
  return true;
}

bool ReadSection(SourceReader& r, const JsonValue& v, const std::string& where, uint32_t threats,
                 PayloadSectionData* out) {
  if (!r.Object(v, where, {"checksums", "items"})) return false;
  const JsonValue* checksums;
  const JsonValue* items;
  if (!r.Array(v, "checksums", where, &checksums) || !r.Array(v, "items", where, &items))
    return false;
  // Computed as int64 so that zero threats gives -1 rather than wrapping. With no threats, any
  // record number then fails.
  int64_t last_record = static_cast<int64_t>(threats) - 1;
  if (checksums) {
    for (size_t i = 0; i < checksums->Items().size(); ++i) {
      const JsonValue& c = checksums->Items()[i];
      std::string at = SourceReader::At(SourceReader::Join(where, "checksums"), i);
      PayloadChecksumEntry entry;
      int64_t record;
      if (!r.Object(c, at, {"md5", "threat"}) || !r.Text(c, "md5", at, &entry.key, true) ||
          !r.Int(c, "threat", at, 0, UINT32_MAX, &record, true))
        return false;
      if (!IsMd5Text(entry.key))
        return r.Fail(SourceReader::Join(at, "md5"), "expected 32 lower-case hexadecimal digits");
      // The same record check is made in CheckRecordNumbers for payloads built without a source.
      if (record > last_record)
        return r.Fail(SourceReader::Join(at, "threat"),
                      "record number " + std::to_string(record) + " names no threat (there are " +
                          std::to_string(threats) + ")");
      entry.record_number = static_cast<uint32_t>(record);
      out->checksums.push_back(std::move(entry));
    }
  }
  if (items) {
    for (size_t i = 0; i < items->Items().size(); ++i) {
      const JsonValue& it = items->Items()[i];
      std::string at = SourceReader::At(SourceReader::Join(where, "items"), i);
      PayloadItem item;
      int64_t record, hash;
      if (!r.Object(it, at, {"path", "threat", "checksum", "hash"}) ||
          !r.Text(it, "path", at, &item.path, true) ||
          !r.Int(it, "threat", at, 0, UINT32_MAX, &record, true) ||
          !r.Text(it, "checksum", at, &item.checksum) ||
          !r.Int(it, "hash", at, 0, UINT32_MAX, &hash, false, -1))
        return false;
      if (item.path.empty()) return r.Fail(SourceReader::Join(at, "path"), "an item needs a path");
      if (!item.checksum.empty() && !IsMd5Text(item.checksum))
        return r.Fail(SourceReader::Join(at, "checksum"),
                      "expected \"\" or 32 lower-case hexadecimal digits");
      if (record > last_record)
        return r.Fail(SourceReader::Join(at, "threat"),
                      "record number " + std::to_string(record) + " names no threat (there are " +
                          std::to_string(threats) + ")");
      item.record_number = static_cast<uint32_t>(record);
      // A missing hash takes the fallback -1, so the hash becomes the CRC32 of the upper-cased
      // last path component. Any given hash, 0 included, is kept as it is, since the range
      // excludes negatives.
      item.name_hash = hash >= 0 ? static_cast<uint32_t>(hash)
                                 : Crc32(UpperCase(LastComponent(item.path)));
      out->items.push_back(std::move(item));
    }
  }
  return true;
}

}  // namespace

// Out-of-range sections give "", never a null pointer.
const char* SectionSourceName(int section) {
  return section >= 0 && section < kPayloadSectionCount ? kSectionNames[section] : "";
}

bool PayloadFromSource(const JsonValue& source, Payload* out, std::string* error) {
  SourceReader r(error);
  // Everything is built in a local, so *out is left untouched when any read fails.
  Payload payload;
  if (!r.Object(source, "", {"threats", "sections", "trailer"})) return false;
  const JsonValue* threats;
  if (!r.Array(source, "threats", "", &threats)) return false;
  if (threats) {
    // This guards the uint32 cast of the count below.
    if (threats->Items().size() > UINT32_MAX) return r.Fail("threats", "too many threats");
    for (size_t i = 0; i < threats->Items().size(); ++i) {
      ThreatRecord t;
      if (!ReadThreat(r, threats->Items()[i], SourceReader::At("threats", i), &t)) return false;
      payload.threats.push_back(std::move(t));
    }
  }
  uint32_t count = static_cast<uint32_t>(payload.threats.size());
  // Sections are optional. An absent section, or the whole object being absent, leaves its
  // PayloadSectionData default-empty.
  if (const JsonValue* sections = source.Find("sections")) {
    if (!r.Object(*sections, "sections",
                  {kSectionNames[0], kSectionNames[1], kSectionNames[2], kSectionNames[3],
                   kSectionNames[4]}))
      return false;
    for (int s = 0; s < kPayloadSectionCount; ++s) {
      const JsonValue* section = sections->Find(kSectionNames[s]);
      if (section && !ReadSection(r, *section, std::string("sections.") + kSectionNames[s], count,
                                  &payload.sections[s]))
        return false;
    }
  }
  if (const JsonValue* trailer = source.Find("trailer")) {
    // A missing trailer leaves it empty. A present trailer must be a string of hex digit pairs.
    if (!trailer->is_string() || !HexToBytes(trailer->AsString(), &payload.trailer))
      return r.Fail("trailer", "expected a string of hexadecimal digit pairs");
  }
  *out = std::move(payload);
  return true;
}

// Writes every section, even an empty one, and always writes the hash. Reading the output back
// therefore keeps each name hash instead of recomputing it from the path.
JsonValue PayloadToSource(const Payload& payload) {
  JsonValue root = JsonValue::Object();
  JsonValue& threats = root.Set("threats", JsonValue::Array());
  for (const ThreatRecord& t : payload.threats) {
    JsonValue& j = threats.Append(JsonValue::Object());
    j.Set("name", Utf8(t.name));
    j.Set("description", Utf8(t.description));
    j.Set("url", Utf8(t.url));
    j.Set("text4", Utf8(t.text4));
    j.Set("text5", Utf8(t.text5));
    j.Set("level", t.level);
    j.Set("confirm", t.confirm);
  }
  JsonValue& sections = root.Set("sections", JsonValue::Object());
  for (int s = 0; s < kPayloadSectionCount; ++s) {
    const PayloadSectionData& data = payload.sections[s];
    JsonValue& section = sections.Set(kSectionNames[s], JsonValue::Object());
    JsonValue& checksums = section.Set("checksums", JsonValue::Array());
    for (const PayloadChecksumEntry& c : data.checksums) {
      JsonValue& j = checksums.Append(JsonValue::Object());
      j.Set("md5", Utf8(c.key));
      j.Set("threat", c.record_number);
    }
    JsonValue& items = section.Set("items", JsonValue::Array());
    for (const PayloadItem& item : data.items) {
      JsonValue& j = items.Append(JsonValue::Object());
      j.Set("path", Utf8(item.path));
      j.Set("threat", item.record_number);
      j.Set("checksum", Utf8(item.checksum));
      j.Set("hash", item.name_hash);
    }
  }
  // The trailer is always written, as "" when it is empty.
  root.Set("trailer", BytesToHex(payload.trailer));
  return root;
}

// The same rule as ReadSection, that a record number must be below the threat count. It fails at
// the first offending entry, for example "sections.files.items[3]: record number 5 names no threat
// (there are 2)".
bool CheckRecordNumbers(const Payload& payload, std::string* error) {
  size_t n = payload.threats.size();
  for (int s = 0; s < kPayloadSectionCount; ++s) {
    const PayloadSectionData& data = payload.sections[s];
    std::string where = std::string("sections.") + kSectionNames[s];
    for (size_t i = 0; i < data.checksums.size(); ++i) {
      if (data.checksums[i].record_number >= n) {
        *error = SourceReader::At(where + ".checksums", i) + ": record number " +
                 std::to_string(data.checksums[i].record_number) + " names no threat (there are " +
                 std::to_string(n) + ")";
        return false;
      }
    }
    for (size_t i = 0; i < data.items.size(); ++i) {
      if (data.items[i].record_number >= n) {
        *error = SourceReader::At(where + ".items", i) + ": record number " +
                 std::to_string(data.items[i].record_number) + " names no threat (there are " +
                 std::to_string(n) + ")";
        return false;
      }
    }
  }
  return true;
}

bool IgnoreEntriesFromSource(const JsonValue& source, std::vector<IgnoreEntry>* out,
                             std::string* error) {
  SourceReader r(error);
  // The source is a bare array, so places are just "[i]" because At joins onto the empty where.
  if (!source.is_array()) return r.Fail("", "expected an array of entries");
  std::vector<IgnoreEntry> entries;
  for (size_t i = 0; i < source.Items().size(); ++i) {
    const JsonValue& v = source.Items()[i];
    std::string at = SourceReader::At("", i);
    ThreatRecord t;
    std::string path;
    int64_t danger, kind, crc;
    // Only path and kind are required. A missing crc gives -1, which keeps the value
    // MakeIgnoreEntry produced.
    if (!r.Object(v, at, {"path", "name", "description", "url", "danger", "kind", "crc"}) ||
        !r.Text(v, "path", at, &path, true) || !r.Text(v, "name", at, &t.name) ||
        !r.Text(v, "description", at, &t.description) || !r.Text(v, "url", at, &t.url) ||
        !r.Int(v, "danger", at, INT32_MIN, INT32_MAX, &danger, false) ||
        !r.Int(v, "kind", at, 0, 6, &kind, true) ||
        !r.Int(v, "crc", at, 0, UINT32_MAX, &crc, false, -1))
      return false;
    IgnoreEntry e;
    struct Field {
      const char* key;
      const std::string& text;
      size_t size;
    } fields[] = {{"path", path, sizeof e.path},
                  {"name", t.name, sizeof e.name},
                  {"description", t.description, sizeof e.description},
                  {"url", t.url, sizeof e.url}};
    // Each text must leave room for a terminator in its fixed-size field. A field of 64 bytes, for
    // instance, takes at most 63, and 64 bytes fail.
    for (const Field& f : fields) {
      if (f.text.size() >= f.size)
        return r.Fail(SourceReader::Join(at, f.key),
                      std::to_string(f.text.size()) + " bytes do not fit its field of " +
                          std::to_string(f.size - 1) + " and a terminator");
    }
    t.level = static_cast<int32_t>(danger);
    e = MakeIgnoreEntry(path, static_cast<int>(kind), t);
    // The crc is overwritten only when the source gave one.
    if (crc >= 0) e.crc = static_cast<uint32_t>(crc);
    entries.push_back(e);
  }
  *out = std::move(entries);
  return true;
}

JsonValue IgnoreEntriesToSource(const std::vector<IgnoreEntry>& entries) {
  JsonValue list = JsonValue::Array();
  for (const IgnoreEntry& e : entries) {
    JsonValue& j = list.Append(JsonValue::Object());
    j.Set("path", Utf8(e.Path()));
    j.Set("name", Utf8(e.Name()));
    j.Set("description", Utf8(e.Description()));
    j.Set("url", Utf8(e.Url()));
    j.Set("danger", e.danger);
    j.Set("kind", e.kind);
    // The crc is written only when it differs from the CRC32 of the path. Entries whose crc is
    // that default therefore carry no crc key.
    if (e.crc != Crc32(e.Path())) j.Set("crc", e.crc);
  }
  return list;
}
