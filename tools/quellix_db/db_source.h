// The database maker's readable sources: the JSON form of a threat payload
// and of an ignore list, converted to and from the stored forms.
#ifndef QX_TOOLS_QUELLIX_DB_DB_SOURCE_H_
#define QX_TOOLS_QUELLIX_DB_DB_SOURCE_H_

#include <string>
#include <vector>

#include "base/json.h"
#include "db/payload_reader.h"
#include "vault/ignore_list.h"

// The source's names of the five sections, indexed by PayloadSection:
// "cookies" (D), "folders" (C), "files" (B), "unused" (A), "registry" (E).
const char* SectionSourceName(int section);

// A source {"threats": [...], "sections": {...}, "trailer": "hex"} as a
// payload. Texts go from UTF-8 to Windows-1252. Refused with a one-line
// reason naming the place: unknown keys, wrong types, numbers out of range, a
// character outside Windows-1252 or a zero character in a text, a checksum
// that is not 32 lower-case hexadecimal digits, an item without a path, a
// record number that names no threat. An item without "hash" gets the CRC-32
// of the upper-case last component of its path as written.
bool PayloadFromSource(const JsonValue& source, Payload* out, std::string* error);

// A payload as a source; every field is written, hashes and trailer included.
JsonValue PayloadToSource(const Payload& payload);

// False with a reason when a checksum entry or item names no threat.
bool CheckRecordNumbers(const Payload& payload, std::string* error);

// An ignore-list source [{"path", "name", "description", "url", "danger",
// "kind"}] as entries; an optional "crc" replaces the CRC of the path. Texts
// must fit their fields (no cutting in the tool), kind must be 0 to 6.
bool IgnoreEntriesFromSource(const JsonValue& source, std::vector<IgnoreEntry>* out,
                             std::string* error);

// Entries as a source; "crc" is written only for an entry whose stored CRC is
// not the CRC of its path.
JsonValue IgnoreEntriesToSource(const std::vector<IgnoreEntry>& entries);

#endif  // QX_TOOLS_QUELLIX_DB_DB_SOURCE_H_
