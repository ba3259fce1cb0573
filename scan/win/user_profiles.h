// The machine's user profiles (ProfileList) and their registry hives, for a
// scan of every user: a profile whose user is logged on has its hive under
// HKEY_USERS already; another's NTUSER.DAT is loaded for the time of its
// scan and unloaded afterwards, never left loaded.
#ifndef QX_SCAN_WIN_USER_PROFILES_H_
#define QX_SCAN_WIN_USER_PROFILES_H_

#include <windows.h>

#include <string>
#include <vector>

struct UserProfile {
  std::string sid;     // "S-1-5-21-..."
  std::string folder;  // the profile folder, environment variables expanded
  std::string name;    // the folder's last part, as the user is named in output
};

// The profiles of people (S-1-5-21-... and the like; the system's own
// accounts left out) in ProfileList's order. A profile without a folder is
// a line in *problems.
std::vector<UserProfile> MachineProfiles(std::vector<std::string>* problems);

// Whether the SID is one of the system's own service accounts (SYSTEM,
// LOCAL SERVICE, NETWORK SERVICE), which have no person's profile.
bool IsServiceAccount(const std::string& sid);

// The SID of the account this process runs as; "" when it cannot be told.
std::string ProcessAccountSid();

// One profile's hive while the object lives.
class UserHive {
 public:
  UserHive() = default;
  ~UserHive();
  UserHive(const UserHive&) = delete;
  UserHive& operator=(const UserHive&) = delete;

  // HKEY_USERS\<sid> when it is loaded, else the profile's NTUSER.DAT loaded
  // under a name of this process's own (with the backup and restore
  // privileges); false with *error when neither can be had.
  bool Open(const UserProfile& profile, std::string* error);
  HKEY Key() const { return key_; }
  // Whether the hive was loaded for this scan (and so is unloaded after).
  bool Loaded() const { return !mount_.empty(); }

 private:
  HKEY key_ = nullptr;
  std::string mount_;  // the name under HKEY_USERS of a hive this object loaded
};

#endif  // QX_SCAN_WIN_USER_PROFILES_H_
