// A module with DllUnregisterServer that leaves a mark in the registry, so a
// test can see that the removal engine unregistered it before deleting it.
#include <windows.h>

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\QxRemedyTest", 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) == ERROR_SUCCESS) {
    DWORD one = 1;
    RegSetValueExA(key, "Unregistered", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                   sizeof(one));
    RegCloseKey(key);
  }
  return S_OK;
}
