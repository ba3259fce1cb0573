// One item of the quarantine: its original path and what kind of thing it
// is, in the fixed 4100-byte record that the job lists and each quarantine
// file stores.
#ifndef QX_VAULT_QUARANTINE_ITEM_H_
#define QX_VAULT_QUARANTINE_ITEM_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The quarantine's own kinds, distinct from the kinds of findings.
enum QuarantineKind : int32_t {
  kQuarantineModule = 1,         // a registered module: unregistered, then kept as a file
  kQuarantineRegistryValue = 2,  // its type and data are kept
  kQuarantineRegistryKey = 3,    // its whole subtree is kept (only its path in older files)
  kQuarantineFile = 4,           // files and cookies, byte for byte
};

struct QuarantineItem {
  static constexpr size_t kSize = 4100;

  char path[4096] = {};  // zero-terminated, zero-filled after the terminator
  int32_t kind = 0;      // a QuarantineKind

  std::string_view Path() const;
  // False when the stored path fills its field without a terminator: it
  // was cut somewhere and names nothing that can be put back.
  bool HasWholePath() const;

  // The record's 4100 bytes as stored (kind little-endian), and back. A
  // shorter input is zero-filled.
  std::string ToBytes() const;
  static QuarantineItem FromBytes(std::string_view bytes);
};

// True when the path fits the record with its terminator (at most 4095
// bytes). A longer one is refused whole: a cut path would put the item back
// somewhere else.
bool FitsQuarantinePath(std::string_view path);

// The record for a path that fits; false (and *item untouched) otherwise.
bool MakeQuarantineItem(int kind, std::string_view path, QuarantineItem* item);

// The quarantine kind a finding of the results page goes in with: modules,
// registry values and keys keep their code, files and cookies are files;
// 0 for processes, folders and unknown kinds, which are not quarantined.
int QuarantineKindOfFinding(int finding_kind);

// The quarantine list's texts and icons: "DLL/Object", "Registry Value",
// "Registry Key", "File" ("" otherwise); image list index 1, 5, 5, 2 (-1).
const char* QuarantineKindName(int kind);
int QuarantineKindIcon(int kind);

// An item handed to a quarantine job: its record and, for a registry value,
// the length of the value's own name at the end of the path (0: unknown,
// the path is parsed), since the name may hold "\" itself.
struct QuarantineRequest {
  QuarantineItem record;
  uint32_t value_name_size = 0;
  // The caller's own number for the item, handed back with its result.
  size_t tag = 0;
};

// The request for a finding's path (and a registry value's own name, "" when
// unknown); false when the path does not fit the record.
bool MakeQuarantineRequest(int kind, std::string_view path, std::string_view value_name,
                           QuarantineRequest* request);

inline int32_t QuarantineKindOf(const QuarantineItem& item) { return item.kind; }
inline int32_t QuarantineKindOf(const QuarantineRequest& request) { return request.record.kind; }

// Orders the items by kind, ascending, with a selection sort: for each
// position the first item with the smallest kind among the rest is swapped
// into it. Items of equal kind end in the order these swaps leave them.
template <typename Item>
void SortByQuarantineKind(std::vector<Item>* items) {
  std::vector<Item>& v = *items;
  for (size_t i = 0; i < v.size(); ++i) {
    size_t smallest = i;
    for (size_t j = i + 1; j < v.size(); ++j)
      if (QuarantineKindOf(v[j]) < QuarantineKindOf(v[smallest])) smallest = j;
    if (smallest != i) std::swap(v[i], v[smallest]);
  }
}

#endif  // QX_VAULT_QUARANTINE_ITEM_H_
