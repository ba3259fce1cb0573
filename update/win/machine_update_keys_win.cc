#include <windows.h>

#include <algorithm>

#include <string>
#include <vector>

#include "base/win/program_settings.h"
#include "update/update_keys.h"

// Only the machine's settings: a key that the user's own settings could add
// would let any program of the user's choose what the remover deletes.
std::vector<std::string> MachineUpdateKeys() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProgramSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
  DWORD type = 0, size = 0;
  std::vector<std::string> keys;
  // A list of a few keys is a few kilobytes; anything far larger is no list.
  if (RegQueryValueExA(key, kUpdateKeysValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      type == REG_MULTI_SZ && size > 0 && size <= (1u << 20)) {
    std::string data(size, '\0');
    DWORD got = size;
    if (RegQueryValueExA(key, kUpdateKeysValue, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &got) ==
            ERROR_SUCCESS &&
        type == REG_MULTI_SZ) {
      data.resize(std::min<DWORD>(got, size));
      keys = SplitMultiString(data);
    }
  }
  RegCloseKey(key);
  return keys;
}
