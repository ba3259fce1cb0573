// RegistryStore is the registry as removal, quarantine and restore see it:
// the scanners' reading interface, plus values with their types and the
// calls that create, change and delete keys and values.
#ifndef QX_SCAN_REGISTRY_STORE_H_
#define QX_SCAN_REGISTRY_STORE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "scan/registry_source.h"
#include "scan/registry_value_types.h"

// The calls below answer 0 on success, or the system's error code
// (kErrorFileNotFound from base/env.h for a key or value that is not there).
class RegistryStore : public RegistrySource {
 public:
  // Opens parent\sub_key for reading and writing (KEY_ALL_ACCESS).
  virtual uint32_t OpenWritable(RegKey parent, const std::string& sub_key, RegKey* key) = 0;
  // Opens parent\sub_key for reading and writing, creating it and any
  // missing parent on the way.
  virtual uint32_t Create(RegKey parent, const std::string& sub_key, RegKey* key) = 0;

  // How many sub-keys and values the key has, to tell an enumeration that
  // ended at a name too long for it from one that saw everything.
  virtual uint32_t QueryCounts(RegKey key, uint32_t* sub_keys, uint32_t* values) = 0;
  // A value's type and bytes ("" is the default value).
  virtual uint32_t QueryValue(RegKey key, const std::string& name, uint32_t* type, std::string* data) = 0;
  virtual uint32_t SetValue(RegKey key, const std::string& name, uint32_t type, std::string_view data) = 0;
  virtual uint32_t DeleteValue(RegKey key, const std::string& name) = 0;
  // Deletes parent\sub_key with every sub-key and value below it.
  virtual uint32_t DeleteTree(RegKey parent, const std::string& sub_key) = 0;
  // Writes the key's changes to the disk before returning.
  virtual void Flush(RegKey key) = 0;
  // The store's own words for why its last refusal happened, where they say
  // more than the error code (a hive that may not be written); "" otherwise.
  virtual std::string LastRefusal() { return std::string(); }
};

#endif  // QX_SCAN_REGISTRY_STORE_H_
