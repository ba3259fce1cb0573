// Reads the program's settings from the registry, at the moment of use, so a
// changed setting counts from the next command on.
#include "base/win/program_settings.h"

#include <windows.h>

#include <vector>

const char kProgramSettingsKey[] = "Software\\Vandrel\\Quellix Free";

namespace {

bool ReadStringValue(HKEY root, const char* name, std::string* out) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, kProgramSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  bool ok = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ);
  if (ok) {
    std::vector<char> buffer(size + 1, '\0');
    DWORD got = size;
    ok = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got) ==
         ERROR_SUCCESS;
    // The stored text need not carry its terminating zero.
    if (ok) out->assign(buffer.data(), strnlen(buffer.data(), got));
  }
  RegCloseKey(key);
  return ok;
}

}  // namespace

std::string ReadProgramSetting(const char* name, SettingPrecedence precedence) {
  const bool machine_first = precedence == SettingPrecedence::kMachineFirst;
  std::string value;
  for (HKEY root : {machine_first ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
                    machine_first ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE})
    if (ReadStringValue(root, name, &value)) return value;
  return std::string();
}

MakerServer ConfiguredMakerServer() {
  return MakerServerFromSetting(ReadProgramSetting("Server", SettingPrecedence::kMachineFirst));
}

std::string ConfiguredReportAddress() {
  return ReportAddressFromSetting(ReadProgramSetting("ReportAddress", SettingPrecedence::kUserFirst));
}
