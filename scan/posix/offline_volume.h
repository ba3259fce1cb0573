// OfflineVolume is a Windows system volume mounted on this host and scanned
// as drive C: while its Windows does not run: where its Windows folder and
// registry hives are, its profiles, and the folder variables of each
// profile as the running system would give them. Nothing on it is written.
#ifndef QX_SCAN_POSIX_OFFLINE_VOLUME_H_
#define QX_SCAN_POSIX_OFFLINE_VOLUME_H_

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/path_variables.h"
#include "scan/posix/hive_file.h"
#include "scan/posix/offline_registry.h"

// The entry of a host folder whose name is name without regard to letter
// case, as NTFS matches names; empty when there is none. The exact name is
// tried first.
std::string MatchHostName(const std::string& host_folder, const std::string& name);

// Profiles scanned at most; the rest are named in one line.
constexpr size_t kMaxOfflineProfiles = 256;

class OfflineVolume {
 public:
  ~OfflineVolume();

  // Looks the volume at host folder dir over. Null with a reason when dir
  // is no folder; whatever else is missing or damaged (no Windows folder, a
  // hive, a profile) is a line in *problems and leaves the rest to scan.
  static std::unique_ptr<OfflineVolume> Open(const std::string& dir,
                                             std::vector<std::string>* problems,
                                             std::string* error);

  // "C:\WINDOWS" and "C:\WINDOWS\system32" as named on the volume; empty
  // when it has no Windows folder.
  const std::string& WindowsFolder() const { return windows_; }
  const std::string& SystemFolder() const { return system_; }

  OfflineRegistry* Registry() { return registry_.get(); }
  const std::vector<OfflineProfile>& Profiles() const { return registry_->Profiles(); }

  // The folder variables with profile index as the current user (-1: none),
  // from User Shell Folders expanded with the profile's environment, else
  // from Shell Folders. Makes that profile the registry's current user.
  std::unique_ptr<FolderSource> Folders(int profile, bool machine_classes);

  // Lines that say what was done to read the volume as its Windows would
  // (hives recovered from their transaction logs); nothing is missing.
  const std::vector<std::string>& Notes() const { return notes_; }

  // One line for each hive in which damage was seen since it was opened.
  std::vector<std::string> DamageLines() const;

  // A Windows path on drive C: (or another mapped drive) as the host path
  // that names it, each part matched without regard to letter case as NTFS
  // matches names; empty when a part does not exist, is "." or "..", or is
  // a symbolic link (what it names may lie outside the volume: refused).
  std::string HostPath(const std::string& windows_path) const;

  // %NAME% replaced by the variable's value where the environment has one
  // (names in any letter case); other text stays as it stands.
  static std::string ExpandVariables(const std::string& text,
                                     const std::map<std::string, std::string>& env);

 private:
  OfflineVolume() = default;
  void FindProfiles(std::vector<std::string>* problems);
  void AddProfile(const std::string& sid, const std::string& folder,
                  std::vector<OfflineProfile>* profiles, std::vector<std::string>* problems);
  // The hive at a Windows path, opened once however many times it is named
  // (by the file's identity); null when it is missing or cannot be read.
  HiveFile* OpenHive(const std::string& windows_path, bool required,
                     std::vector<std::string>* problems);
  // The machine's environment (SystemRoot, ProgramFiles, ALLUSERSPROFILE,
  // the Session Manager's variables); with a profile, the profile's too.
  std::map<std::string, std::string> Environment(int profile);
  bool MachineString(const std::string& key, const std::string& value, std::string* out);

  std::string dir_;
  std::string windows_;
  std::string system_;
  std::string system_wow64_;  // "C:\WINDOWS\SysWOW64" on a 64-bit volume
  std::vector<std::unique_ptr<HiveFile>> hives_;
  std::map<std::pair<dev_t, ino_t>, HiveFile*> hives_by_file_;
  size_t profiles_left_out_ = 0;
  std::vector<std::string> notes_;
  HiveFile* software_ = nullptr;
  HiveFile* system_hive_ = nullptr;
  HiveFile* default_user_ = nullptr;  // the system's own profile
  std::unique_ptr<OfflineRegistry> registry_;
};

#endif  // QX_SCAN_POSIX_OFFLINE_VOLUME_H_
