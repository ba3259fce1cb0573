/*
 * Builds four tables of upper-case Windows paths from the path variables and answers, per finding
 * kind, why a path must stay. Folders are protected themselves, parents protect their direct
 * sub-folders, trees protect everything they contain, and files are exact paths; a folder finding
 * is also refused when it would take one of these with it. Registry keys are checked against the
 * hive names and a fixed list of system keys, matched exactly.
 */
#include "remedy/protected_places.h"

#include "base/text.h"
#include "db/item_kind.h"
#include "db/path_variables.h"
#include "remedy/remedy_host.h"
#include "remedy/removal_messages.h"
#include "scan/registry_name.h"

namespace {

// The folders protected themselves (their contents stay removable).
struct FolderRule {
  PathSlot slot;
  int what;  // string id
};
const FolderRule kFolders[] = {
    {kSlotWindows, kIdsPlaceWindowsFolder},
    {kSlotSystem, kIdsPlaceSystemFolder},
    {kSlotProgramFiles, kIdsPlaceProgramFiles},
    {kSlotCommonFiles, kIdsPlaceCommonFiles},
    {kSlotCommonAdminTools, kIdsPlaceShellFolder},
    {kSlotCommonAppData, kIdsPlaceShellFolder},
    {kSlotCommonDesktop, kIdsPlaceShellFolder},
    {kSlotCommonDocuments, kIdsPlaceShellFolder},
    {kSlotCommonFavorites, kIdsPlaceShellFolder},
    {kSlotCommonPrograms, kIdsPlaceShellFolder},
    {kSlotCommonStartMenu, kIdsPlaceShellFolder},
    {kSlotCommonStartup, kIdsPlaceShellFolder},
    {kSlotCommonTemplates, kIdsPlaceShellFolder},
    {kSlotAdminTools, kIdsPlaceShellFolder},
    {kSlotAppData, kIdsPlaceShellFolder},
    {kSlotCookies, kIdsPlaceShellFolder},
    {kSlotDesktop, kIdsPlaceShellFolder},
    {kSlotFavorites, kIdsPlaceShellFolder},
    {kSlotFonts, kIdsPlaceShellFolder},
    {kSlotHistory, kIdsPlaceShellFolder},
    {kSlotLocalAppData, kIdsPlaceShellFolder},
    {kSlotLocalSettings, kIdsPlaceShellFolder},
    {kSlotMyPictures, kIdsPlaceShellFolder},
    {kSlotNetHood, kIdsPlaceShellFolder},
    {kSlotPersonal, kIdsPlaceShellFolder},
    {kSlotPrograms, kIdsPlaceShellFolder},
    {kSlotRecent, kIdsPlaceShellFolder},
    {kSlotSendTo, kIdsPlaceShellFolder},
    {kSlotStartMenu, kIdsPlaceShellFolder},
    {kSlotStartup, kIdsPlaceShellFolder},
    {kSlotTemplates, kIdsPlaceShellFolder},
};

// Files the system needs to start, in the system folder and the Windows
// folder.
const char* const kStartFiles[] = {
    "kernel32.dll", "ntdll.dll",  "user32.dll", "advapi32.dll", "shell32.dll",  "gdi32.dll",
    "explorer.exe", "winlogon.exe", "csrss.exe",  "lsass.exe",    "services.exe", "smss.exe",
    "svchost.exe",  "ntoskrnl.exe", "hal.dll",    "rpcrt4.dll",   "ole32.dll",    "comctl32.dll",
    "msvcrt.dll",   "userinit.exe", "rundll32.exe", "regsvr32.exe", "win.ini",    "system.ini"};

// Keys the system stands on; the values under them stay removable.
const char* const kTopKeys[] = {
    "HKEY_LOCAL_MACHINE\\SYSTEM",
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet",
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services",
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control",
    "HKEY_LOCAL_MACHINE\\HARDWARE",
    "HKEY_LOCAL_MACHINE\\SAM",
    "HKEY_LOCAL_MACHINE\\SECURITY",
    "HKEY_USERS\\.DEFAULT",
};
// The same beneath both software keys.
const char* const kSoftwareRoots[] = {"HKEY_LOCAL_MACHINE\\SOFTWARE", "HKEY_CURRENT_USER\\Software"};
// Each entry is appended to both kSoftwareRoots, so "" protects the software key itself and every
// other entry is protected under both HKEY_LOCAL_MACHINE\SOFTWARE and HKEY_CURRENT_USER\Software.
const char* const kSoftwareKeys[] = {
    "",
    "\\Classes",
    "\\Microsoft",
    "\\Microsoft\\Windows",
    "\\Microsoft\\Windows\\CurrentVersion",
    "\\Microsoft\\Windows\\CurrentVersion\\Run",
    "\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
    "\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx",
    "\\Microsoft\\Windows\\CurrentVersion\\RunServices",
    "\\Microsoft\\Windows\\CurrentVersion\\RunServicesOnce",
    "\\Microsoft\\Windows\\CurrentVersion\\Explorer",
    "\\Microsoft\\Windows\\CurrentVersion\\Policies",
    "\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
    "\\Microsoft\\Windows\\CurrentVersion\\App Paths",
    "\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions",
    "\\Microsoft\\Windows NT",
    "\\Microsoft\\Windows NT\\CurrentVersion",
    "\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
};

// Upper case, without trailing "\" (a drive root keeps its own: "C:\").
std::string Normal(const std::string& path) {
  // The first loop stops at three characters, so "C:\\\" shrinks to "C:\" and is kept as a root;
  // another short path such as "A\\" has every backslash stripped by the second loop, giving "A".
  std::string upper = UpperCase(path);
  while (upper.size() > 3 && upper.back() == '\\') upper.pop_back();
  if (upper.size() == 3 && upper.back() == '\\' && upper[1] == ':') return upper;
  while (!upper.empty() && upper.back() == '\\') upper.pop_back();
  return upper;
}

// Returns the part before the last backslash: "C:\USERS\BOB" gives "C:\USERS", "C:\USERS" gives
// "C:", and a path with no backslash gives "".
std::string Parent(const std::string& normal) {
  size_t slash = normal.rfind('\\');
  return slash == std::string::npos ? std::string() : normal.substr(0, slash);
}

// Whether inner lies below outer (both normal).
bool IsInside(const std::string& inner, const std::string& outer) {
  // The character after the prefix must be a separator, so "C:\PROG" is not inside "C:\PRO"; an
  // outer that ends in "\" (after Normal only a drive root such as "C:\") needs none.
  if (outer.empty() || inner.size() <= outer.size() || inner.compare(0, outer.size(), outer) != 0) return false;
  return outer.back() == '\\' || inner[outer.size()] == '\\';
}

// Takes both "C:" and "C:\"; Normal keeps the second form for a root.
bool IsDriveRoot(const std::string& normal) {
  return (normal.size() == 2 || (normal.size() == 3 && normal[2] == '\\')) && normal[1] == ':';
}

}  // namespace

// A slot that is empty adds no entry to any table.
ProtectedPlaces::ProtectedPlaces(const PathVariableTable& folders, const std::string& program_folder) {
  for (const FolderRule& rule : kFolders) {
    const std::string& folder = folders.Slot(rule.slot);
    if (!folder.empty()) folders_.emplace_back(Normal(folder), rule.what);
  }
  // Each start file is protected in both folders: with a Windows folder "C:\Windows" and a system
  // folder "C:\Windows\System32", both "C:\WINDOWS\EXPLORER.EXE" and
  // "C:\WINDOWS\SYSTEM32\EXPLORER.EXE" stay.
  for (PathSlot slot : {kSlotWindows, kSlotSystem}) {
    const std::string& folder = folders.Slot(slot);
    if (folder.empty()) continue;
    for (const char* name : kStartFiles)
      files_.emplace_back(Normal(folder) + "\\" + UpperCase(name), kIdsPlaceStartFile);
  }
  // Each user's profile holds the Desktop; the profiles folder holds each
  // profile.
  for (PathSlot slot : {kSlotDesktop, kSlotCommonDesktop}) {
    const std::string& desktop = folders.Slot(slot);
    if (desktop.empty()) continue;
    // The profile is the Desktop's parent and the profiles folder its grandparent: Desktop
    // "C:\Users\Bob\Desktop" protects "C:\USERS\BOB" itself, and "C:\USERS" both itself and as the
    // parent of every direct sub-folder. A grandparent that is a drive root adds neither, so the
    // drive's top-level folders are not all taken for profiles.
    std::string profile = Parent(Normal(desktop));
    if (profile.empty()) continue;
    folders_.emplace_back(profile, kIdsPlaceProfile);
    std::string profiles = Parent(profile);
    if (!profiles.empty() && !IsDriveRoot(profiles)) {
      folders_.emplace_back(profiles, kIdsPlaceProfiles);
      parents_.emplace_back(profiles, kIdsPlaceProfile);
    }
  }
  // Only the program folder is a tree: anything at any depth below it stays.
  if (!program_folder.empty()) trees_.emplace_back(Normal(program_folder), kIdsPlaceProgramFolder);
}

// The checks run in a fixed order and the first hit wins: drive root, inside the program's tree,
// an exact start file, an exact protected folder (or, for a folder finding, one holding it), a
// direct child of the profiles folder, and last, for a folder finding only, one holding a start
// file or the program's tree. An empty path is never protected.
ProtectionReason ProtectedPlaces::ReasonForFileOrFolder(const std::string& path, bool folder) const {
  const std::string normal = Normal(path);
  if (normal.empty()) return {};
  if (IsDriveRoot(normal)) return {kIdsPlaceDriveRoot, false};
  for (const auto& [place, what] : trees_)
    if (normal == place || IsInside(normal, place)) return {what, false};
  for (const auto& [place, what] : files_)
    if (normal == place) return {what, false};
  for (const auto& [place, what] : folders_) {
    if (normal == place) return {what, false};
    // A folder removed with its contents would take the place with it.
    if (folder && IsInside(place, normal)) return {what, true};
  }
  // Only direct children match: "C:\USERS\AMY" stays as a profile, but "C:\USERS\AMY\DOCS" does
  // not stay for this reason.
  for (const auto& [place, what] : parents_)
    if (Parent(normal) == place) return {what, false};
  // Only a folder can hold a place, so a file finding skips these. Holding a tree here means the
  // folder lies above the program folder, e.g. "C:\PROGRAM FILES\X" when the program is in
  // "C:\PROGRAM FILES\X\Y".
  if (folder) {
    for (const auto& [place, what] : files_)
      if (IsInside(place, normal)) return {what, true};
    for (const auto& [place, what] : trees_)
      if (IsInside(place, normal)) return {what, true};
  }
  return {};
}

// Keys match only when equal after Normal, in any letter case, so a key below a listed one, such
// as a single service's key under "...\Services", is not protected by these lists.
ProtectionReason ProtectedPlaces::ReasonForKey(const std::string& path) const {
  std::string normal = Normal(path);
  if (IsHiveName(normal)) return {kIdsPlaceHive, false};
  for (const char* key : kTopKeys)
    if (normal == UpperCase(key)) return {kIdsPlaceSystemKey, false};
  for (const char* root : kSoftwareRoots)
    for (const char* key : kSoftwareKeys)
      if (normal == UpperCase(std::string(root) + key)) return {kIdsPlaceSystemKey, false};
  return {};
}

// Registry values are never protected; every kind other than key, value and folder is checked as a
// file, so only an exact path or a place in the program's tree keeps it.
ProtectionReason ProtectedPlaces::ReasonIdFor(int finding_kind, const std::string& path) const {
  switch (finding_kind) {
    case kKindRegistryKey:
      return ReasonForKey(path);
    case kKindRegistryValue:
      return {};
    case kKindFolder:
      return ReasonForFileOrFolder(path, true);
    default:
      return ReasonForFileOrFolder(path, false);
  }
}

// Passes a null host, so the text is always in the portable wording.
std::string ProtectedPlaces::ReasonFor(int finding_kind, const std::string& path) const {
  return ReasonText(ReasonIdFor(finding_kind, path), nullptr);
}

// Id 0 means the place may go and gives ""; a holding reason puts the place's own text as the name
// inside the kIdsPlaceHolds text.
std::string ReasonText(const ProtectionReason& reason, RemedyHost* host) {
  if (reason.id == 0) return std::string();
  auto text = [host](int id, const std::string& name) {
    return host != nullptr ? host->Text(id, name) : PortableText(id, name);
  };
  std::string what = text(reason.id, std::string());
  return reason.holds ? text(kIdsPlaceHolds, what) : what;
}
