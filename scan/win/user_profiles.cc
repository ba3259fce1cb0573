/*
 * Lists the machine's people profiles from ProfileList, finds the SID this process runs as and
 * opens one profile's registry hive. MachineProfiles gives each profile its SID, folder and name.
 * UserHive::Open takes such a profile and either uses the hive already mounted under HKEY_USERS or
 * loads NTUSER.DAT under a mount name; the destructor closes the key and then unloads that mount.
 * Failures become text in the caller's vector or string.
 */
#include "scan/win/user_profiles.h"

#include "base/text.h"
#include "base/win/wow64.h"

namespace {

const char kProfileList[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

// Reads a string value in two calls, size first; a size of 0 or over 32768 bytes gives "". The
// extra zero byte ends the text, and the copy through c_str stops at the first zero.
std::string QueryString(HKEY key, const char* value) {
  DWORD size = 0;
  if (RegQueryValueExA(key, value, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0 ||
      size > 32768)
    return std::string();
  std::string data(size + 1, '\0');
  if (RegQueryValueExA(key, value, nullptr, nullptr, reinterpret_cast<BYTE*>(&data[0]), &size) != ERROR_SUCCESS)
    return std::string();
  return std::string(data.c_str());
}

std::string Expanded(const std::string& text) {
  char buffer[MAX_PATH * 2] = {};
  // The result counts the terminating zero; 0 (failure) or more than the 520-byte buffer keeps the
  // text unexpanded.
  DWORD n = ExpandEnvironmentStringsA(text.c_str(), buffer, sizeof(buffer));
  return n > 0 && n <= sizeof(buffer) ? std::string(buffer) : text;
}

bool EnablePrivilege(const char* name) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  // AdjustTokenPrivileges succeeds even when the token lacks the privilege, so only GetLastError
  // tells whether it was enabled.
  bool ok = LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid) &&
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
            GetLastError() == ERROR_SUCCESS;
  CloseHandle(token);
  return ok;
}

}  // namespace

bool IsServiceAccount(const std::string& sid) {
  for (const char* service : {"S-1-5-18", "S-1-5-19", "S-1-5-20"})
    if (EqualsNoCase(sid, service)) return true;
  return false;
}

std::vector<UserProfile> MachineProfiles(std::vector<std::string>* problems) {
  std::vector<UserProfile> profiles;
  HKEY list = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProfileList, 0, KEY_READ | RegistryViewFlag(), &list) != ERROR_SUCCESS) {
    problems->push_back("the machine's profile list cannot be read");
    return profiles;
  }
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD size = sizeof(name);
    // Any enumeration failure, the end of the list included, ends the loop.
    if (RegEnumKeyExA(list, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    UserProfile profile;
    profile.sid.assign(name, size);
    // People's accounts only: S-1-5-21-... (a domain or the machine).
    if (IsServiceAccount(profile.sid) || profile.sid.compare(0, 9, "S-1-5-21-") != 0) continue;
    HKEY entry = nullptr;
    if (RegOpenKeyExA(list, profile.sid.c_str(), 0, KEY_READ | RegistryViewFlag(), &entry) == ERROR_SUCCESS) {
      profile.folder = Expanded(QueryString(entry, "ProfileImagePath"));
      RegCloseKey(entry);
    }
    while (!profile.folder.empty() && profile.folder.back() == '\\') profile.folder.pop_back();
    if (profile.folder.empty()) {
      problems->push_back("the profile " + profile.sid + " names no folder: it is not scanned");
      continue;
    }
    const size_t slash = profile.folder.rfind('\\');
    profile.name = slash == std::string::npos ? profile.folder : profile.folder.substr(slash + 1);
    profiles.push_back(profile);
  }
  RegCloseKey(list);
  return profiles;
}

std::string ProcessAccountSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::string();
  // Windows 2000 and later name SIDs as text; the 9x family has no accounts.
  using SidToTextFn = BOOL(WINAPI*)(PSID, LPSTR*);
  // Looked up once at run time; where advapi32 lacks it the result is "".
  static const SidToTextFn sid_to_text = reinterpret_cast<SidToTextFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("advapi32.dll"), "ConvertSidToStringSidA")));
  std::string sid;
  DWORD size = 0;
  // The first call only reports the size needed; sizes of 4096 bytes or more are refused.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size > 0 && size < 4096) {
    std::string buffer(size, '\0');
    char* text = nullptr;
    if (GetTokenInformation(token, TokenUser, &buffer[0], size, &size) &&
        sid_to_text != nullptr && sid_to_text(reinterpret_cast<TOKEN_USER*>(&buffer[0])->User.Sid, &text)) {
      sid = text;
      // The text was allocated by the conversion and is released with LocalFree.
      LocalFree(text);
    }
  }
  CloseHandle(token);
  return sid;
}

UserHive::~UserHive() {
  // The key is closed first: a hive cannot be unloaded while a handle to it is open.
  if (key_ != nullptr) RegCloseKey(key_);
  if (!mount_.empty()) RegUnLoadKeyA(HKEY_USERS, mount_.c_str());
}

bool UserHive::Open(const UserProfile& profile, std::string* error) {
  // A logged-on user's hive is already mounted under its SID and is used as it is, with nothing to
  // unload.
  if (RegOpenKeyExA(HKEY_USERS, profile.sid.c_str(), 0, KEY_ALL_ACCESS, &key_) == ERROR_SUCCESS) return true;
  key_ = nullptr;
  const std::string hive = profile.folder + "\\NTUSER.DAT";
  {
    FileRedirectionOff redirection_off;
    if (GetFileAttributesA(hive.c_str()) == INVALID_FILE_ATTRIBUTES) {
      *error = "the profile " + profile.name + " has no hive " + hive;
      return false;
    }
  }
  // Loading and unloading a hive take both privileges (an administrator's
  // or SYSTEM's, enabled here).
  EnablePrivilege("SeBackupPrivilege");
  EnablePrivilege("SeRestorePrivilege");
  // The process id and the SID make the name unique, so process 1234 mounts a profile as
  // "QuellixScan1234_" followed by its SID.
  const std::string mount = "QuellixScan" + std::to_string(GetCurrentProcessId()) + "_" + profile.sid;
  LONG result = RegLoadKeyA(HKEY_USERS, mount.c_str(), hive.c_str());
  if (result != ERROR_SUCCESS) {
    *error = "the hive " + hive + " of " + profile.name + " cannot be loaded (error " + std::to_string(result) + ")";
    return false;
  }
  // Set before the key is opened, so the destructor unloads the hive even when that open fails.
  mount_ = mount;
  if (RegOpenKeyExA(HKEY_USERS, mount.c_str(), 0, KEY_ALL_ACCESS, &key_) != ERROR_SUCCESS) {
    key_ = nullptr;
    *error = "the hive " + hive + " of " + profile.name + " was loaded but does not open";
    return false;
  }
  return true;
}
