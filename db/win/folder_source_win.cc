// The Windows source of the path variables: the Shell Folders keys and the
// Windows and system folders.
#include <windows.h>

#include <vector>

#include "base/text.h"
#include "base/win/wow64.h"
#include "db/path_variables.h"
#include "db/win/folder_source_win.h"

namespace {

const char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// The slots are read as this 32-bit program sees them (its own view); on a
// 64-bit Windows the other folders come from the 64-bit view.
class RegistryFolderSource : public FolderSource {
 public:
  explicit RegistryFolderSource(HKEY current_user = HKEY_CURRENT_USER) : current_user_(current_user) {}

  bool ReadString(RegistryRoot root, const std::string& key, const std::string& value,
                  std::string* out) override {
    return ReadInView(root, key, value, 0, out);
  }

  std::string OtherViewFolder(PathSlot slot) override {
    if (!RunsOnWow64()) return std::string();
    std::string folder;
    switch (slot) {
      case kSlotProgramFiles:
        ReadInView(kLocalMachine, kCurrentVersionKey, "ProgramFilesDir", KEY_WOW64_64KEY, &folder);
        break;
      case kSlotCommonFiles:
        ReadInView(kLocalMachine, kCurrentVersionKey, "CommonFilesDir", KEY_WOW64_64KEY, &folder);
        break;
      case kSlotSystem:
        folder = Wow64SystemFolder();
        break;
      default:
        break;
    }
    return folder;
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

 protected:
  bool ReadInView(RegistryRoot root, const std::string& key, const std::string& value, REGSAM view,
                  std::string* out) {
    out->clear();
    HKEY hkey;
    if (RegOpenKeyExA(root == kLocalMachine ? HKEY_LOCAL_MACHINE : current_user_, key.c_str(),
                      0, KEY_READ | view, &hkey) != ERROR_SUCCESS)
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

 private:
  HKEY current_user_;
};

// Another user's folders: the user's own hive, where Shell Folders may be
// stale or missing (the shell writes it at a logon), so User Shell Folders
// comes first, its %USERPROFILE% the user's profile folder.
class UserFolderSource : public RegistryFolderSource {
 public:
  UserFolderSource(HKEY user, std::string profile_folder)
      : RegistryFolderSource(user), profile_folder_(std::move(profile_folder)) {}

  bool ReadString(RegistryRoot root, const std::string& key, const std::string& value,
                  std::string* out) override {
    static const std::string kShell = "Shell Folders";
    if (root == kCurrentUser && key.size() >= kShell.size() &&
        EqualsNoCase(key.substr(key.size() - kShell.size()), kShell)) {
      std::string data;
      if (ReadInView(root, key.substr(0, key.size() - kShell.size()) + "User " + kShell, value, 0, &data)) {
        *out = ExpandedForUser(data);
        return true;
      }
    }
    return ReadInView(root, key, value, 0, out);
  }

 private:
  std::string ExpandedForUser(const std::string& text) const {
    static const std::string kProfile = "%USERPROFILE%";
    std::string own = text;
    for (size_t at = 0; (at = UpperCase(own).find(kProfile, at)) != std::string::npos;) {
      own.replace(at, kProfile.size(), profile_folder_);
      at += profile_folder_.size();
    }
    char buffer[MAX_PATH * 2] = {};
    DWORD n = ExpandEnvironmentStringsA(own.c_str(), buffer, sizeof(buffer));
    return n > 0 && n <= sizeof(buffer) ? std::string(buffer) : own;
  }

  std::string profile_folder_;
};

}  // namespace

std::unique_ptr<FolderSource> NewPlatformFolderSource() {
  return std::make_unique<RegistryFolderSource>();
}

std::unique_ptr<FolderSource> NewUserFolderSource(HKEY user, const std::string& profile_folder) {
  return std::make_unique<UserFolderSource>(user, profile_folder);
}
