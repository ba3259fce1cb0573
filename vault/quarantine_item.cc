/*
 * Turns quarantine records into their fixed on-disk bytes and back, builds records and job
 * requests from finding paths while refusing any path that would not fit whole, and maps finding
 * kinds to quarantine kinds and those to the list's texts and icons. The static_asserts tie the
 * struct's layout to the stored format, so a field added or moved fails to compile.
 */
#include "vault/quarantine_item.h"

#include <cstring>
#include <utility>

#include "db/item_kind.h"
#include "vault/text_field.h"

static_assert(sizeof(QuarantineItem) == QuarantineItem::kSize, "a quarantine record is 4100 bytes");
static_assert(offsetof(QuarantineItem, kind) == 4096, "the record's offsets are a file format");

std::string_view QuarantineItem::Path() const { return FieldText(path, sizeof path); }

// The field is zero-filled after the path, so a zero anywhere in it proves the path was not cut.
bool QuarantineItem::HasWholePath() const { return std::memchr(path, 0, sizeof path) != nullptr; }

std::string QuarantineItem::ToBytes() const {
  std::string bytes(kSize, '\0');
  std::memcpy(&bytes[0], path, sizeof path);
  uint32_t k = static_cast<uint32_t>(kind);
  // The kind goes low byte first right after the 4096-byte path, whatever the host's byte order.
  for (int i = 0; i < 4; ++i) bytes[sizeof path + i] = static_cast<char>(k >> (8 * i));
  return bytes;
}

QuarantineItem QuarantineItem::FromBytes(std::string_view bytes) {
  char record[kSize] = {};
  // At most kSize bytes are taken; from a 10-byte input the path is those bytes followed by zeros,
  // and the kind is 0.
  std::memcpy(record, bytes.data(), bytes.size() < kSize ? bytes.size() : kSize);
  QuarantineItem item;
  std::memcpy(item.path, record, sizeof item.path);
  uint32_t k = 0;
  for (int i = 0; i < 4; ++i)
    k |= static_cast<uint32_t>(static_cast<unsigned char>(record[sizeof item.path + i])) << (8 * i);
  item.kind = static_cast<int32_t>(k);
  return item;
}

bool FitsQuarantinePath(std::string_view path) {
  // Strictly less leaves room for the terminator: 4095 bytes fit, 4096 do not; an embedded zero is
  // refused because Path() would stop at it.
  return path.find('\0') == std::string_view::npos && path.size() < sizeof(QuarantineItem::path);
}

bool MakeQuarantineItem(int kind, std::string_view path, QuarantineItem* item) {
  if (!FitsQuarantinePath(path)) return false;
  QuarantineItem made;
  // made starts all zeros, so the byte after the copied path is already its terminator.
  std::memcpy(made.path, path.data(), path.size());
  made.kind = kind;
  *item = made;
  return true;
}

// Cookies are kept as plain files.
int QuarantineKindOfFinding(int finding_kind) {
  switch (finding_kind) {
    case kKindObjectDll: return kQuarantineModule;
    case kKindRegistryValue: return kQuarantineRegistryValue;
    case kKindRegistryKey: return kQuarantineRegistryKey;
    case kKindFile:
    case kKindCookie: return kQuarantineFile;
    default: return 0;
  }
}

const char* QuarantineKindName(int kind) {
  switch (kind) {
    case kQuarantineModule: return "DLL/Object";
    case kQuarantineRegistryValue: return "Registry Value";
    case kQuarantineRegistryKey: return "Registry Key";
    case kQuarantineFile: return "File";
    default: return "";
  }
}

int QuarantineKindIcon(int kind) {
  switch (kind) {
    case kQuarantineModule: return 1;
    case kQuarantineRegistryValue:
    case kQuarantineRegistryKey: return 5;
    case kQuarantineFile: return 2;
    default: return -1;
  }
}

bool MakeQuarantineRequest(int kind, std::string_view path, std::string_view value_name,
                           QuarantineRequest* request) {
  QuarantineRequest made;
  // A path that does not fit leaves *request untouched. For path "HKCU\\Soft\\a\\b" and name
  // "a\\b" the name ends the path after a "\", so the size 3 is kept; a name equal to the whole
  // path is not.
  if (!MakeQuarantineItem(kind, path, &made.record)) return false;
  // A name that is not the end of the path is no help in reading it.
  if (!value_name.empty() && path.size() > value_name.size() &&
      path.substr(path.size() - value_name.size()) == value_name && path[path.size() - value_name.size() - 1] == '\\')
    made.value_name_size = static_cast<uint32_t>(value_name.size());
  *request = made;
  return true;
}
