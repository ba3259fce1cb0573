/*
 * Turns display paths into a hive root and a key path through the store, then opens, creates or
 * deletes keys and values, closing each key it opens before returning. Deleting or creating a bare
 * hive is refused, and a refused value deletion is reported through the host.
 */
#include "remedy/registry_items.h"

#include "base/env.h"
#include "remedy/remedy_host.h"
#include "remedy/removal_messages.h"

namespace {

// "HIVE\rest" or "HIVE": the hive's root and the key path below it.
bool ResolveHive(RegistryStore* store, const std::string& display, RegKey* root, std::string* sub_key) {
  // A display path that SplitHive cannot split is taken as a bare hive name with an empty key
  // path; either way the store's Root decides whether the hive is known.
  std::string hive;
  if (!SplitHive(display, &hive, sub_key)) {
    hive = display;
    sub_key->clear();
  }
  return store->Root(hive, root);
}

// A key path below the hive, as opposed to "", "\" or "\\".
bool NamesAKey(const std::string& sub_key) { return sub_key.find_first_not_of('\\') != std::string::npos; }

}  // namespace

uint32_t OpenKeyPath(RegistryStore* store, const std::string& display, KeyAccess access, RegKey* key) {
  RegKey root = 0;
  std::string sub_key;
  if (!ResolveHive(store, display, &root, &sub_key)) return kErrorFileNotFound;
  switch (access) {
    case KeyAccess::kRead:
      // For a read, every failure counts as not found, whatever the store's reason; write and
      // create return the store's own code.
      return store->Open(root, sub_key, key) ? 0 : kErrorFileNotFound;
    case KeyAccess::kWrite:
      return store->OpenWritable(root, sub_key, key);
    case KeyAccess::kCreate:
      return store->Create(root, sub_key, key);
  }
  // Reached only for an access value outside the enum.
  return kErrorFileNotFound;
}

bool RegistryKeyExists(RegistryStore* store, const std::string& display) {
  RegKey key = 0;
  if (OpenKeyPath(store, display, KeyAccess::kRead, &key) != 0) return false;
  store->Close(key);
  return true;
}

bool NamesKeyBelowHive(RegistryStore* store, const std::string& display) {
  RegKey root = 0;
  std::string sub_key;
  return ResolveHive(store, display, &root, &sub_key) && NamesAKey(sub_key);
}

bool CreateRegistryKey(RegistryStore* store, const std::string& display) {
  RegKey root = 0;
  std::string sub_key;
  // A bare hive such as "HKEY_CURRENT_USER\" has an empty or all-backslash key path and is refused
  // before the store is asked.
  if (!ResolveHive(store, display, &root, &sub_key) || !NamesAKey(sub_key)) return false;
  RegKey key = 0;
  if (store->Create(root, sub_key, &key) != 0) return false;
  store->Close(key);
  return true;
}

uint32_t DeleteRegistryKey(RegistryStore* store, const std::string& display) {
  RegKey root = 0;
  std::string sub_key;
  if (!ResolveHive(store, display, &root, &sub_key)) return kErrorFileNotFound;
  // A whole hive is there, and stays.
  if (!NamesAKey(sub_key)) return kErrorAccessDenied;
  return store->DeleteTree(root, sub_key);
}

bool ReadRegistryValue(RegistryStore* store, const RegistryValueName& value, uint32_t* type, std::string* data) {
  RegKey key = 0;
  if (OpenKeyPath(store, value.key, KeyAccess::kRead, &key) != 0) return false;
  bool read = store->QueryValue(key, value.name, type, data) == 0;
  store->Close(key);
  return read;
}

bool WriteRegistryValue(RegistryStore* store, const RegistryValueName& value, uint32_t type,
                        std::string_view data) {
  RegKey key = 0;
  if (OpenKeyPath(store, value.key, KeyAccess::kCreate, &key) != 0) return false;
  bool written = store->SetValue(key, value.name, type, data) == 0;
  if (written) store->Flush(key);
  store->Close(key);
  return written;
}

bool DeleteRegistryValue(RegistryStore* store, RemedyHost* host, const RegistryValueName& value,
                         uint32_t* error_out) {
  RegKey key = 0;
  const uint32_t open_error = OpenKeyPath(store, value.key, KeyAccess::kWrite, &key);
  // error_out also receives the open error, so a caller gets the code even though no message is
  // shown.
  if (open_error != 0) {
    if (error_out != nullptr) *error_out = open_error;
    return false;
  }
  uint32_t error = store->DeleteValue(key, value.name);
  if (error_out != nullptr) *error_out = error;
  if (error != 0) host->Notify(host->ErrorText(error), host->Text(kIdsErrorCaption), RemedyHost::kInformation);
  store->Close(key);
  return error == 0;
}

std::string RefusalText(RegistryStore* store, RemedyHost* host, uint32_t error) {
  // A store that gives no words of its own falls back to the host's text for the code.
  std::string text = store->LastRefusal();
  return text.empty() ? host->ErrorText(error) : text;
}
