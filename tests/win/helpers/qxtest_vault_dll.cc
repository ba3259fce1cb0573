// A self-registering module whose registration is a registry mark: its
// DllRegisterServer sets HKCU\Software\QxVaultTest "Registered" and its
// DllUnregisterServer removes it, so a test sees each call.
#include <windows.h>

namespace {

const char kKey[] = "Software\\QxVaultTest";

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return E_FAIL;
  DWORD one = 1;
  RegSetValueExA(key, "Registered", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof(one));
  RegCloseKey(key);
  return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return S_OK;
  RegDeleteValueA(key, "Registered");
  RegCloseKey(key);
  return S_OK;
}
