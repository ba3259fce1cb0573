/*
 * Opens a Windows volume mounted at a host folder for offline scanning. Open picks the Windows
 * folder by its System32\config hives and opens SOFTWARE, SYSTEM and DEFAULT. FindProfiles then
 * reads ProfileList, or looks through the profile folders, and rebuilds the OfflineRegistry with
 * the profiles found. HostPath maps Windows paths onto host paths by case-insensitive name
 * matching and refuses "." and ".." parts and symbolic links. OpenHive reads each distinct file
 * once and replays its transaction logs when the header shows an unfinished write. Environment and
 * Folders derive one profile's variables and shell folders from the registry; Folders also
 * switches the registry's current user.
 */
#include "scan/posix/offline_volume.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "base/env.h"
#include "base/posix/drive_map.h"
#include "base/text.h"
#include "scan/hive_log.h"

namespace {

// Paths below HKEY_LOCAL_MACHINE; kSessionEnvironment goes through CurrentControlSet, which the
// registry resolves from the SYSTEM hive's Select.
const char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";
const char kProfileList[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
const char kSessionEnvironment[] =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// Profiles of the system's own service accounts: never a user's.
const char* const kServiceSids[] = {"S-1-5-18", "S-1-5-19", "S-1-5-20"};
// Folders beside the profiles that are no user's profile.
const char* const kNotProfiles[] = {"All Users",    "Default", "Default User", "Public",
                                    "LocalService", "NetworkService"};

// stat follows symbolic links, so a link to a folder counts as a folder.
bool IsFolder(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// lstat does not follow links, so a dangling link still counts as existing.
bool Exists(const std::string& host) {
  struct stat st;
  return lstat(host.c_str(), &st) == 0;
}

// The host names in a folder, sorted.
std::vector<std::string> ListNames(const std::string& host) {
  // An unreadable folder gives an empty list. Byte-order sorting makes the first match in
  // MatchHostName, and the order of candidates and profiles, the same on every run.
  std::vector<std::string> names;
  DIR* dir = opendir(host.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// For example, "C:\\Users\\bob" gives "bob"; a trailing backslash gives "".
std::string LastPart(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the hive at host says in its header that a write was not finished.
bool HeadIsDirty(const std::string& host) {
  // Reads up to 4096 bytes, looping over short reads. A file that cannot be opened or is shorter
  // than that is judged not dirty.
  std::unique_ptr<SequentialFile> file = Env::Default()->OpenSequential(host);
  std::string head(4096, '\0');
  size_t got = 0, total = 0;
  while (file && total < head.size() && file->Read(head.size() - total, &head[total], &got) && got > 0)
    total += got;
  return total == head.size() && HiveIsDirty(head);
}

}  // namespace

// Tries the exact name first, then compares each host name, converted to ANSI, with the Windows
// name ignoring case. The first in sorted order wins, and the host's own spelling is returned, or
// "" when nothing matches.
std::string MatchHostName(const std::string& host_folder, const std::string& name) {
  if (Exists(host_folder + "/" + name)) return name;
  for (const std::string& entry : ListNames(host_folder)) {
    if (EqualsNoCase(Utf8ToAnsiLossy(entry), name)) return entry;
  }
  return std::string();
}

OfflineVolume::~OfflineVolume() {
  registry_.reset();  // before the hives it reads
}

// Only drive paths are mapped: C: is the volume's folder, and other letters go through the process
// drive map, whose unchanged answer means the letter is unmapped. Each part is matched by name and
// then lstat'd, and a link at any step refuses the whole path. For example,
// "C:\\windows\\system32" with dir_ "/mnt/win" gives "/mnt/win/Windows/System32" when those host
// names exist; "C:" alone gives dir_.
std::string OfflineVolume::HostPath(const std::string& windows_path) const {
  if (windows_path.size() < 2 || windows_path[1] != ':') return std::string();
  std::string host;
  char letter = windows_path[0];
  if (letter == 'c' || letter == 'C') {
    host = dir_;
  } else {
    std::string root = std::string(1, letter) + ":\\";
    host = ProcessDriveMap().ToHost(root);
    if (host == root) return std::string();
  }
  for (const std::string& part : SplitAtBackslashes(windows_path.substr(2))) {
    if (part == "." || part == "..") {
      ProcessDriveMap().NoteRefusal(windows_path);
      return std::string();
    }
    std::string found = MatchHostName(host, part);
    if (found.empty()) return std::string();
    // No slash is added after a host folder that already ends in one, as a dir_ of "/" does.
    host += (host.empty() || host.back() != '/' ? "/" : "") + found;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) return std::string();
    if (S_ISLNK(st.st_mode)) {
      ProcessDriveMap().NoteRefusal(windows_path);
      return std::string();
    }
  }
  return host;
}

std::unique_ptr<OfflineVolume> OfflineVolume::Open(const std::string& dir,
                                                   std::vector<std::string>* problems,
                                                   std::string* error) {
  if (!IsFolder(dir)) {
    *error = "--offline " + dir + " is not a folder";
    return nullptr;
  }
  std::unique_ptr<OfflineVolume> volume(new OfflineVolume);
  volume->dir_ = dir;
  while (volume->dir_.size() > 1 && volume->dir_.back() == '/') volume->dir_.pop_back();

  // The Windows folder is the one whose System32\config holds the hives;
  // the usual names are tried first.
  std::vector<std::string> candidates = ListNames(volume->dir_);
  // WINDOWS and WINNT move to the front in any case, with the sorted order kept within each group.
  std::stable_partition(candidates.begin(), candidates.end(), [](const std::string& n) {
    return EqualsNoCase(n, "WINDOWS") || EqualsNoCase(n, "WINNT");
  });
  // The first folder that has System32 and in which either SOFTWARE or SYSTEM resolves is taken;
  // no later folder is looked at.
  for (const std::string& name : candidates) {
    std::string windows = "C:\\" + Utf8ToAnsiLossy(name);
    std::string host = volume->dir_ + "/" + name;
    if (!IsFolder(host)) continue;
    std::string system32 = MatchHostName(host, "System32");
    if (system32.empty() || (volume->HostPath(windows + "\\System32\\config\\SOFTWARE").empty() &&
                             volume->HostPath(windows + "\\System32\\config\\SYSTEM").empty()))
      continue;
    volume->windows_ = windows;
    volume->system_ = windows + "\\" + Utf8ToAnsiLossy(system32);
    // A 64-bit Windows keeps its 32-bit system folder beside it.
    std::string wow64 = MatchHostName(host, "SysWOW64");
    if (!wow64.empty() && IsFolder(host + "/" + wow64)) volume->system_wow64_ = windows + "\\" + Utf8ToAnsiLossy(wow64);
    break;
  }
  // Without a Windows folder the registry has no hives, so every key is absent, yet the volume is
  // still returned for its files.
  if (volume->windows_.empty()) {
    problems->push_back(dir + " holds no Windows folder with its registry hives "
                        "(System32\\config\\SOFTWARE and SYSTEM): its files are scanned, "
                        "its registry and folder variables are not");
    volume->registry_ = std::make_unique<OfflineRegistry>(nullptr, nullptr,
                                                          std::vector<OfflineProfile>());
    return volume;
  }
  volume->software_ = volume->OpenHive(volume->system_ + "\\config\\SOFTWARE", true, problems);
  volume->system_hive_ = volume->OpenHive(volume->system_ + "\\config\\SYSTEM", true, problems);
  // The system's own profile, HKEY_USERS\.DEFAULT: when it is missing
  // nothing is said, as neither Express nor Deep reaches HKEY_USERS.
  volume->default_user_ = volume->OpenHive(volume->system_ + "\\config\\DEFAULT", false, problems);
  // A registry without profiles comes first, because FindProfiles reads ProfileList and the
  // machine's variables through it before rebuilding it.
  volume->registry_ = std::make_unique<OfflineRegistry>(volume->software_, volume->system_hive_,
                                                        std::vector<OfflineProfile>());
  volume->FindProfiles(problems);
  return volume;
}

// A missing path is a problem only for required hives.
HiveFile* OfflineVolume::OpenHive(const std::string& windows_path, bool required,
                                  std::vector<std::string>* problems) {
  std::string host = HostPath(windows_path);
  if (host.empty()) {
    if (required) problems->push_back("the registry hive " + windows_path + " is missing");
    return nullptr;
  }
  // One file named twice (profiles that share a hive, or a hostile list
  // naming one hive many times) is read once.
  struct stat st;
  // HostPath has refused links already, so this lstat sees the file itself.
  if (lstat(host.c_str(), &st) != 0) {
    problems->push_back("the registry hive " + windows_path + " cannot be read: it is not scanned");
    return nullptr;
  }
  // Files are keyed by device and inode, so one hive reached under two names is read once and
  // shared.
  auto known = hives_by_file_.find({st.st_dev, st.st_ino});
  if (known != hives_by_file_.end()) return known->second;
  std::string error;
  std::unique_ptr<HiveFile> hive;
  std::string image;
  // The recovered image is used only for a regular file within kMaxHiveSize whose header is dirty
  // and which could be read whole; any other file is opened directly.
  if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= kMaxHiveSize && HeadIsDirty(host) &&
      Env::Default()->ReadFileToString(host, &image)) {
    // A write Windows did not finish: its changes are in the logs beside
    // the hive, applied to the copy that is read as Windows would apply them.
    std::vector<std::string> logs;
    // A missing, oversized or unreadable log is passed as an empty string, so logs always holds
    // LOG1 then LOG2.
    for (const char* suffix : {".LOG1", ".LOG2"}) {
      std::string log_host = HostPath(windows_path + suffix);
      struct stat log_st;
      std::string log;
      if (!log_host.empty() && lstat(log_host.c_str(), &log_st) == 0 &&
          static_cast<uint64_t>(log_st.st_size) <= kMaxHiveSize)
        Env::Default()->ReadFileToString(log_host, &log);
      logs.push_back(std::move(log));
    }
    HiveRecovery recovery = RecoverHiveFromLogs(&image, logs, kMaxHiveSize);
    if (recovery.outcome == HiveRecovery::kRecovered) {
      notes_.push_back("the registry hive " + windows_path + " was recovered from its transaction logs (" +
                       std::to_string(recovery.entries) +
                       (recovery.entries == 1 ? " entry" : " entries") + "), as Windows would at its next start");
    } else {
      // When recovery does not succeed, the problem is reported and the image is still opened and
      // scanned.
      problems->push_back("the registry hive " + windows_path +
                          " has changes that Windows did not finish writing to it, and " + recovery.why +
                          ": it is scanned as found");
    }
    hive = HiveFile::OpenImage(image, windows_path, &error);
    // Swapping with an empty string releases the image's memory now rather than at the end of the
    // function.
    std::string().swap(image);
  } else {
    hive = HiveFile::Open(host, windows_path, &error);
  }
  if (!hive) {
    problems->push_back("the registry hive " + error + ": it is not scanned");
    return nullptr;
  }
  HiveFile* opened = hive.get();
  hives_.push_back(std::move(hive));
  // Only opened hives are recorded, so a file that failed to open is tried again when named again.
  hives_by_file_[{st.st_dev, st.st_ino}] = opened;
  return opened;
}

// owned says whether OpenRegistryPath opened a key that has to be closed here.
bool OfflineVolume::MachineString(const std::string& key, const std::string& value,
                                  std::string* out) {
  RegKey k = 0;
  bool owned = false;
  if (!OpenRegistryPath(registry_.get(), "HKEY_LOCAL_MACHINE\\" + key, &k, &owned)) return false;
  bool ok = registry_->QueryString(k, value, out);
  if (owned) registry_->Close(k);
  return ok;
}

void OfflineVolume::AddProfile(const std::string& sid, const std::string& folder,
                               std::vector<OfflineProfile>* profiles,
                               std::vector<std::string>* problems) {
  // Once the cap is reached, every further profile is counted as left out, even one that would
  // have been missing.
  if (profiles->size() >= kMaxOfflineProfiles) {
    ++profiles_left_out_;
    return;
  }
  OfflineProfile profile;
  profile.sid = sid;
  profile.folder = folder;
  profile.name = LastPart(folder);
  if (HostPath(folder).empty()) {
    problems->push_back("the profile folder " + folder + " (" + sid +
                        ") is missing: the profile is not scanned");
    return;
  }
  HiveFile* user = OpenHive(folder + "\\NTUSER.DAT", false, problems);
  // When NTUSER.DAT exists but cannot be opened, OpenHive has already reported why; only an absent
  // file is reported here.
  if (!user) {
    if (HostPath(folder + "\\NTUSER.DAT").empty())
      problems->push_back("the profile " + profile.name + " has no NTUSER.DAT: it is not scanned");
    return;
  }
  profile.user = user;
  // The first place that exists is used and the other is not tried, even if opening the one found
  // fails; the profile is then kept without classes.
  for (const char* place : {"\\AppData\\Local\\Microsoft\\Windows\\UsrClass.dat",
                            "\\Local Settings\\Application Data\\Microsoft\\Windows\\UsrClass.dat"}) {
    if (HostPath(folder + place).empty()) continue;
    profile.classes = OpenHive(folder + place, false, problems);
    break;
  }
  profiles->push_back(std::move(profile));
}

// Machine variables only (profile -1) expand each ProfileImagePath; for example,
// "%SystemDrive%\\Users\\bob" gives "C:\\Users\\bob".
void OfflineVolume::FindProfiles(std::vector<std::string>* problems) {
  std::vector<OfflineProfile> profiles;
  std::map<std::string, std::string> env = Environment(-1);
  RegKey list = 0;
  bool owned = false;
  bool listed = false;
  if (OpenRegistryPath(registry_.get(), std::string("HKEY_LOCAL_MACHINE\\") + kProfileList, &list,
                       &owned)) {
    std::string sid;
    for (uint32_t i = 0; registry_->EnumKey(list, i, &sid); ++i) {
      bool service = false;
      for (const char* s : kServiceSids) service = service || EqualsNoCase(sid, s);
      if (service) continue;
      RegKey key = 0;
      std::string path;
      if (!registry_->Open(list, sid, &key)) continue;
      bool has_path = registry_->QueryString(key, "ProfileImagePath", &path);
      registry_->Close(key);
      if (!has_path) continue;
      // One listed path is enough to skip the folder search, even if AddProfile then rejects that
      // profile.
      listed = true;
      AddProfile(sid, ExpandVariables(path, env), &profiles, problems);
    }
    if (owned) registry_->Close(list);
  }
  if (!listed) {
    // No list to go by: the folders that hold a user hive.
    for (const char* base : {"C:\\Documents and Settings", "C:\\Users"}) {
      std::string host = HostPath(base);
      if (host.empty()) continue;
      // Each sub-folder not named in kNotProfiles that holds NTUSER.DAT is taken, with its ANSI
      // name standing as its SID. Both base folders are searched.
      for (const std::string& name : ListNames(host)) {
        bool skip = !IsFolder(host + "/" + name);
        for (const char* other : kNotProfiles) skip = skip || EqualsNoCase(name, other);
        std::string folder = std::string(base) + "\\" + Utf8ToAnsiLossy(name);
        if (skip || HostPath(folder + "\\NTUSER.DAT").empty()) continue;
        AddProfile(Utf8ToAnsiLossy(name), folder, &profiles, problems);
      }
    }
  }
  if (profiles_left_out_ > 0)
    problems->push_back(std::to_string(profiles_left_out_) + " more profiles are not scanned (at most " +
                        std::to_string(kMaxOfflineProfiles) + " are)");
  // The rebuilt registry replaces the first, now with the profiles and HKEY_USERS\.DEFAULT.
  registry_ = std::make_unique<OfflineRegistry>(software_, system_hive_, std::move(profiles),
                                                default_user_);
}

// Replaces each %NAME% found in env, ignoring case, and does not rescan what it inserted. For
// example, "a%b%SystemRoot%" with only SYSTEMROOT=C:\\Windows set: "%b%" is unknown, so "%" is
// kept and the search resumes at the second "%", which opens "%SystemRoot%", giving
// "a%bC:\\Windows". A "%" without a closing one is copied as it is.
std::string OfflineVolume::ExpandVariables(const std::string& text,
                                           const std::map<std::string, std::string>& env) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find('%', i);
    size_t close = open == std::string::npos ? open : text.find('%', open + 1);
    if (close == std::string::npos) {
      out.append(text, i, std::string::npos);
      break;
    }
    out.append(text, i, open - i);
    auto it = env.find(UpperCase(text.substr(open + 1, close - open - 1)));
    if (it != env.end()) {
      out += it->second;
      i = close + 1;
    } else {
      // Not a variable: the percent sign stays, and the next one may open one.
      out.push_back('%');
      i = open + 1;
    }
  }
  return out;
}

// set skips empty values, so an empty windows_ leaves SYSTEMROOT and WINDIR unset. Later values
// are expanded with what is set before them.
std::map<std::string, std::string> OfflineVolume::Environment(int profile) {
  std::map<std::string, std::string> env;
  auto set = [&env](const std::string& name, const std::string& value) {
    if (!value.empty()) env[UpperCase(name)] = value;
  };
  set("SystemDrive", "C:");
  set("SystemRoot", windows_);
  set("windir", windows_);
  std::string value;
  if (MachineString(kCurrentVersion, "ProgramFilesDir", &value)) set("ProgramFiles", value);
  if (MachineString(kCurrentVersion, "CommonFilesDir", &value)) set("CommonProgramFiles", value);
  std::string profiles_dir;
  if (MachineString(kProfileList, "ProfilesDirectory", &profiles_dir))
    profiles_dir = ExpandVariables(profiles_dir, env);
  // ALLUSERSPROFILE comes from ProgramData when that exists, else from ProfilesDirectory joined
  // with AllUsersProfile.
  if (MachineString(kProfileList, "ProgramData", &value)) {
    set("ProgramData", ExpandVariables(value, env));
    set("ALLUSERSPROFILE", env["PROGRAMDATA"]);
  } else if (MachineString(kProfileList, "AllUsersProfile", &value) && !profiles_dir.empty()) {
    set("ALLUSERSPROFILE", profiles_dir + "\\" + value);
  }
  if (MachineString(kProfileList, "Public", &value)) set("PUBLIC", ExpandVariables(value, env));

  // The system's own variables, with what is above; the fixed ones stand.
  auto add_key = [&](HiveFile* hive, RegKey key) {
    // A key's values are all expanded before any is added, so one value referring to another in
    // the same key is not expanded by it. A null hive marks the user's key, whose values replace
    // existing ones; otherwise only names not yet set are added.
    std::string name;
    std::map<std::string, std::string> found;
    for (uint32_t i = 0; registry_->EnumValue(key, i, &name); ++i) {
      std::string data;
      if (!name.empty() && registry_->QueryString(key, name, &data))
        found[UpperCase(name)] = ExpandVariables(data, env);
    }
    for (auto& [n, v] : found) {
      if (hive == nullptr || env.count(n) == 0) env[n] = v;
    }
  };
  RegKey key = 0;
  bool owned = false;
  if (OpenRegistryPath(registry_.get(), std::string("HKEY_LOCAL_MACHINE\\") + kSessionEnvironment,
                       &key, &owned)) {
    add_key(system_hive_, key);
    if (owned) registry_->Close(key);
  }
  // HKEY_CURRENT_USER here is the registry's current user, which Folders sets to this profile
  // before calling. HOMEDRIVE and HOMEPATH split the folder after its drive, so "C:\\Users\\bob"
  // gives "C:" and "\\Users\\bob".
  if (profile >= 0 && profile < static_cast<int>(Profiles().size())) {
    const OfflineProfile& p = Profiles()[profile];
    set("USERPROFILE", p.folder);
    set("USERNAME", p.name);
    set("HOMEDRIVE", p.folder.substr(0, 2));
    set("HOMEPATH", p.folder.substr(2));
    // The profile's own variables replace the system's.
    if (OpenRegistryPath(registry_.get(), "HKEY_CURRENT_USER\\Environment", &key, &owned)) {
      add_key(nullptr, key);
      if (owned) registry_->Close(key);
    }
  }
  return env;
}

namespace {

// The folder variables of one profile: each Shell Folders value is taken
// from User Shell Folders, expanded with the profile's environment, where
// that has it (the running system writes Shell Folders from it), else from
// Shell Folders as it stands.
class OfflineFolderSource : public FolderSource {
 public:
  // Holds one profile's environment and the volume's folder names; the registry is not owned and
  // must keep that profile as its current user.
  OfflineFolderSource(OfflineRegistry* registry, std::map<std::string, std::string> env,
                      std::string windows, std::string system, std::string system_wow64)
      : registry_(registry), env_(std::move(env)), windows_(std::move(windows)),
        system_(std::move(system)), system_wow64_(std::move(system_wow64)) {}

  // Only a folder on a drive ("C:\\...") is given: a host path, a share or a
  // relative name that a hive holds would reach what is not the volume.
  bool ReadString(RegistryRoot root, const std::string& key, const std::string& value,
                  std::string* out) override {
    std::string folder;
    if (!ReadAny(root, key, value, &folder) || !OnDrive(folder)) return false;
    *out = folder;
    return true;
  }
  std::string WindowsFolder() override { return windows_; }
  std::string SystemFolder() override { return system_; }

  // A 64-bit volume's 32-bit folders: the SOFTWARE hive's Wow6432Node is its
  // 32-bit view, and SysWOW64 its 32-bit system folder.
  std::string OtherViewFolder(PathSlot slot) override {
    // A program files folder missing from Wow6432Node, or not on a drive, gives "". The system
    // slot gives the SysWOW64 path, which is "" when Open found none. Any other slot gives "".
    static const std::string kWowCurrentVersion =
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion";
    std::string folder;
    switch (slot) {
      case kSlotProgramFiles:
        if (!Read(kWowCurrentVersion, "ProgramFilesDir", &folder) || !OnDrive(folder)) folder.clear();
        break;
      case kSlotCommonFiles:
        if (!Read(kWowCurrentVersion, "CommonFilesDir", &folder) || !OnDrive(folder)) folder.clear();
        break;
      case kSlotSystem:
        folder = system_wow64_;
        break;
      default:
        break;
    }
    return folder;
  }

 private:
  // Whether the folder is on a drive; any other is noted as refused.
  static bool OnDrive(const std::string& folder) {
    // Accepts "C:" or a path starting "C:\\"; "\\\\server\\share", "/mnt" or "C:foo" are refused
    // and noted with the drive map.
    const bool on_drive = folder.size() >= 2 && folder[1] == ':' &&
                          std::isalpha(static_cast<unsigned char>(folder[0])) &&
                          (folder.size() == 2 || folder[2] == '\\');
    if (!on_drive) ProcessDriveMap().NoteRefusal(folder);
    return on_drive;
  }

  bool ReadAny(RegistryRoot root, const std::string& key, const std::string& value,
               std::string* out) {
    // Any root other than kLocalMachine reads HKEY_CURRENT_USER.
    std::string hive = root == kLocalMachine ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\";
    static const std::string kShell = "Shell Folders";
    // A key ending in "Shell Folders", in any case, is first read as its "User Shell Folders"
    // twin, with the data expanded. For example, "...\\Explorer\\Shell Folders" becomes
    // "...\\Explorer\\User Shell Folders". Failing that, the key is read as given and its data is
    // not expanded.
    if (key.size() >= kShell.size() &&
        EqualsNoCase(key.substr(key.size() - kShell.size()), kShell)) {
      std::string user_key = key.substr(0, key.size() - kShell.size()) + "User " + kShell;
      std::string data;
      if (Read(hive + user_key, value, &data)) {
        *out = OfflineVolume::ExpandVariables(data, env_);
        return true;
      }
    }
    return Read(hive + key, value, out);
  }
  bool Read(const std::string& path, const std::string& value, std::string* out) {
    RegKey key = 0;
    bool owned = false;
    if (!OpenRegistryPath(registry_, path, &key, &owned)) return false;
    bool ok = registry_->QueryString(key, value, out);
    if (owned) registry_->Close(key);
    return ok;
  }

  OfflineRegistry* registry_;
  std::map<std::string, std::string> env_;
  std::string windows_;
  std::string system_;
  std::string system_wow64_;
};

}  // namespace

// The current user is set before Environment reads HKEY_CURRENT_USER\Environment. Keys open in the
// registry before this call may not be used after it.
std::unique_ptr<FolderSource> OfflineVolume::Folders(int profile, bool machine_classes) {
  registry_->SetCurrentUser(profile, machine_classes);
  return std::make_unique<OfflineFolderSource>(registry_.get(), Environment(profile), windows_,
                                               system_, system_wow64_);
}

// hives_ holds each distinct file once, so a damaged hive gives one line even when several names
// reach it.
std::vector<std::string> OfflineVolume::DamageLines() const {
  std::vector<std::string> lines;
  for (const auto& hive : hives_) {
    if (!hive->Damage().empty())
      lines.push_back("the registry hive " + hive->DisplayName() + " is damaged (" +
                      hive->Damage() + "): what could be read of it was scanned");
  }
  return lines;
}
