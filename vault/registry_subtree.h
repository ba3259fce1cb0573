// A registry key's whole subtree as its quarantine file keeps it after the
// record: every sub-key, and every value of every type with its data, so
// that a restore brings the key back whole.
#ifndef QX_VAULT_REGISTRY_SUBTREE_H_
#define QX_VAULT_REGISTRY_SUBTREE_H_

#include <cstddef>
#include <string>
#include <string_view>

class RegistryStore;

// The most a key's subtree may take in its quarantine file; a larger key is
// refused before anything of it is deleted.
constexpr size_t kMaxKeySubtreeBytes = 16u << 20;

enum class SubtreeSave {
  kOk,
  kTooLarge,    // more than the limit
  kIncomplete,  // the key, a sub-key or a value could not be read whole
};

// The payload for the key at display: "QXKT", then for the key and each
// key below it, parents first, 'K' and its path relative to the key ("" for
// the key itself), then for each of its values 'V', the name, the type and
// the data. Texts and data are a 32-bit little-endian length and the bytes;
// the type is 32-bit little-endian.
SubtreeSave SaveRegistrySubtree(RegistryStore* store, const std::string& display, size_t limit,
                                std::string* payload);

enum class SubtreeRestore {
  kOk,
  kDamaged,  // the payload is not whole: nothing was written
  kRefused,  // the registry refused a key or value (what was written stays)
};

// Puts the subtree of a payload back below display, creating what is
// missing and setting every value. The payload is checked whole first.
SubtreeRestore RestoreRegistrySubtree(RegistryStore* store, const std::string& display, std::string_view payload);

#endif  // QX_VAULT_REGISTRY_SUBTREE_H_
