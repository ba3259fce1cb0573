#include "scan/win/win_registry_source.h"

#include <windows.h>
#include <shlwapi.h>

#include <vector>

#include "base/text.h"

namespace {

struct Hive {
  const char* name;
  HKEY key;
};

const Hive kHives[] = {
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", HKEY_USERS},
    {"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
    {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    {"HKEY_DYN_DATA", HKEY_DYN_DATA},
};

HKEY H(RegKey key) { return reinterpret_cast<HKEY>(key); }

bool IsPredefined(RegKey key) {
  for (const Hive& hive : kHives) {
    if (H(key) == hive.key) return true;
  }
  return false;
}

}  // namespace

bool WinRegistrySource::Root(const std::string& hive, RegKey* key) {
  for (const Hive& h : kHives) {
    if (EqualsNoCase(hive, h.name)) {
      *key = reinterpret_cast<RegKey>(h.key);
      return true;
    }
  }
  return false;
}

bool WinRegistrySource::Open(RegKey parent, const std::string& sub_key, RegKey* key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(H(parent), sub_key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
    return false;
  *key = reinterpret_cast<RegKey>(opened);
  return true;
}

bool WinRegistrySource::EnumKey(RegKey key, uint32_t index, std::string* name) {
  char buffer[kRegNameBuffer];
  DWORD size = kRegNameBuffer;
  if (RegEnumKeyExA(H(key), index, buffer, &size, nullptr, nullptr, nullptr, nullptr) !=
      ERROR_SUCCESS)
    return false;
  name->assign(buffer, size);
  return true;
}

bool WinRegistrySource::EnumValue(RegKey key, uint32_t index, std::string* name) {
  char buffer[kRegNameBuffer];
  DWORD size = kRegNameBuffer;
  if (RegEnumValueA(H(key), index, buffer, &size, nullptr, nullptr, nullptr, nullptr) !=
      ERROR_SUCCESS)
    return false;
  name->assign(buffer, size);
  return true;
}

bool WinRegistrySource::QueryString(RegKey key, const std::string& value, std::string* data) {
  DWORD size = 0;
  if (RegQueryValueExA(H(key), value.c_str(), nullptr, nullptr, nullptr, &size) !=
          ERROR_SUCCESS ||
      size == 0)
    return false;
  // One more zero byte than asked for, so the text always ends.
  std::vector<char> buffer(size + 1, 0);
  if (RegQueryValueExA(H(key), value.c_str(), nullptr, nullptr,
                       reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS)
    return false;
  data->assign(buffer.data());
  return true;
}

void WinRegistrySource::Close(RegKey key) {
  if (key != 0 && !IsPredefined(key)) RegCloseKey(H(key));
}

uint32_t WinRegistrySource::OpenWritable(RegKey parent, const std::string& sub_key, RegKey* key) {
  HKEY opened = nullptr;
  LONG result = RegOpenKeyExA(H(parent), sub_key.c_str(), 0, KEY_ALL_ACCESS, &opened);
  if (result == ERROR_SUCCESS) *key = reinterpret_cast<RegKey>(opened);
  return static_cast<uint32_t>(result);
}

uint32_t WinRegistrySource::Create(RegKey parent, const std::string& sub_key, RegKey* key) {
  HKEY created = nullptr;
  LONG result =
      RegCreateKeyExA(H(parent), sub_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr);
  if (result == ERROR_SUCCESS) *key = reinterpret_cast<RegKey>(created);
  return static_cast<uint32_t>(result);
}

uint32_t WinRegistrySource::QueryCounts(RegKey key, uint32_t* sub_keys, uint32_t* values) {
  DWORD keys = 0, vals = 0;
  LONG result = RegQueryInfoKeyA(H(key), nullptr, nullptr, nullptr, &keys, nullptr, nullptr, &vals, nullptr, nullptr,
                                 nullptr, nullptr);
  *sub_keys = keys;
  *values = vals;
  return static_cast<uint32_t>(result);
}

uint32_t WinRegistrySource::QueryValue(RegKey key, const std::string& name, uint32_t* type, std::string* data) {
  DWORD size = 0;
  DWORD kind = 0;
  LONG result = RegQueryValueExA(H(key), name.c_str(), nullptr, &kind, nullptr, &size);
  if (result == ERROR_SUCCESS) {
    data->assign(size, '\0');
    result = RegQueryValueExA(H(key), name.c_str(), nullptr, &kind,
                              size ? reinterpret_cast<BYTE*>(&(*data)[0]) : nullptr, &size);
    data->resize(size);
  }
  *type = kind;
  return static_cast<uint32_t>(result);
}

uint32_t WinRegistrySource::SetValue(RegKey key, const std::string& name, uint32_t type, std::string_view data) {
  return static_cast<uint32_t>(RegSetValueExA(H(key), name.c_str(), 0, type,
                                              reinterpret_cast<const BYTE*>(data.data()),
                                              static_cast<DWORD>(data.size())));
}

uint32_t WinRegistrySource::DeleteValue(RegKey key, const std::string& name) {
  return static_cast<uint32_t>(RegDeleteValueA(H(key), name.c_str()));
}

uint32_t WinRegistrySource::DeleteTree(RegKey parent, const std::string& sub_key) {
  return static_cast<uint32_t>(SHDeleteKeyA(H(parent), sub_key.c_str()));
}

void WinRegistrySource::Flush(RegKey key) { RegFlushKey(H(key)); }
