// A hostile module for the removal tests: its start-up code notes which
// process loaded it and then, as the file name says, hangs for half a minute
// (qxtest_hostile.dll copied as hang.dll) or crashes the process (crash.dll);
// under any other name it simply has no registration exports.
#include <windows.h>

#include <cstring>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\QxRemedyTest", 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) == ERROR_SUCCESS) {
    DWORD pid = GetCurrentProcessId();
    RegSetValueExA(key, "HostileLoadedBy", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&pid), sizeof(pid));
    RegCloseKey(key);
  }
  char path[MAX_PATH] = "";
  GetModuleFileNameA(module, path, MAX_PATH);
  const char* name = std::strrchr(path, '\\');
  name = name ? name + 1 : path;
  if (lstrcmpiA(name, "hang.dll") == 0) Sleep(30000);
  if (lstrcmpiA(name, "crash.dll") == 0) *static_cast<volatile int*>(nullptr) = 0;
  return TRUE;
}
