// Registry keys and values named by their display paths, read, written and
// deleted through a RegistryStore: the registry half of removal, quarantine
// and restore.
#ifndef QX_REMEDY_REGISTRY_ITEMS_H_
#define QX_REMEDY_REGISTRY_ITEMS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "scan/registry_name.h"
#include "scan/registry_store.h"

class RemedyHost;

enum class KeyAccess { kRead, kWrite, kCreate };

// Opens the key a display path names: a hive name ("HKEY_CURRENT_USER", any
// case), optionally "\" and the key path; the hive itself when there is no
// key path. 0, or the system's error code (an unknown hive is not found).
// The caller closes the key.
uint32_t OpenKeyPath(RegistryStore* store, const std::string& display, KeyAccess access, RegKey* key);

bool RegistryKeyExists(RegistryStore* store, const std::string& display);
// Whether the path names a key below a known hive, as opposed to a hive
// itself ("HKEY_CURRENT_USER", "HKEY_CURRENT_USER\") or nothing.
bool NamesKeyBelowHive(RegistryStore* store, const std::string& display);
// Creates the key with any missing parent; false when that is refused. A
// bare hive is not a key to create.
bool CreateRegistryKey(RegistryStore* store, const std::string& display);
// Deletes the key with its whole subtree. A path that names no key below a
// hive ("HKEY_CURRENT_USER\") is never deleted: that would wipe the hive
// (kErrorAccessDenied). 0, or the system's error code of the deletion
// (kErrorFileNotFound when nothing is there).
uint32_t DeleteRegistryKey(RegistryStore* store, const std::string& display);

bool ReadRegistryValue(RegistryStore* store, const RegistryValueName& value, uint32_t* type, std::string* data);
// Creates the key if need be, sets the value and flushes the key.
bool WriteRegistryValue(RegistryStore* store, const RegistryValueName& value, uint32_t type,
                        std::string_view data);
// Deletes the value. When its key opens but the deletion is refused, shows
// the system's text for the error (caption "Error", information icon); a key
// that does not open is left without a word. True when the value was deleted;
// otherwise *error, when given, is the system's error code.
bool DeleteRegistryValue(RegistryStore* store, RemedyHost* host, const RegistryValueName& value,
                         uint32_t* error = nullptr);

// Why a change the store refused with error did not happen: the store's own
// words where it has them, else the system's text for the code.
std::string RefusalText(RegistryStore* store, RemedyHost* host, uint32_t error);

#endif  // QX_REMEDY_REGISTRY_ITEMS_H_
