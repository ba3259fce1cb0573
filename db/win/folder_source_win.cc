// The Windows source of the path variables: the Shell Folders keys and the
// Windows and system folders.
#include <windows.h>

#include <vector>

#include "db/path_variables.h"

namespace {

class RegistryFolderSource : public FolderSource {
 public:
  bool ReadString(RegistryRoot root, const std::string& key, const std::string& value,
                  std::string* out) override {
    out->clear();
    HKEY hkey;
    if (RegOpenKeyExA(root == kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, key.c_str(),
                      0, KEY_READ, &hkey) != ERROR_SUCCESS)
      return false;
    // The size first, then the bytes; whatever the type, the bytes up to the
    // first zero are the folder (no environment expansion).
    DWORD size = 0;
    bool ok = RegQueryValueExA(hkey, value.c_str(), nullptr, nullptr, nullptr, &size) ==
                  ERROR_SUCCESS &&
              size > 0;
    if (ok) {
      std::vector<char> data(size + 1, '\0');
      DWORD got = size;
      ok = RegQueryValueExA(hkey, value.c_str(), nullptr, nullptr,
                            reinterpret_cast<BYTE*>(data.data()), &got) == ERROR_SUCCESS;
      if (ok) {
        data[got < size ? got : size] = '\0';
        out->assign(data.data());
      }
    }
    RegCloseKey(hkey);
    return ok;
  }

  std::string WindowsFolder() override {
    char buf[MAX_PATH] = "";
    UINT n = GetWindowsDirectoryA(buf, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(buf, n) : std::string();
  }

  std::string SystemFolder() override {
    char buf[MAX_PATH] = "";
    UINT n = GetSystemDirectoryA(buf, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(buf, n) : std::string();
  }
};

}  // namespace

std::unique_ptr<FolderSource> NewPlatformFolderSource() {
  return std::make_unique<RegistryFolderSource>();
}
