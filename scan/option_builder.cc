/*
 * Builds the scan options for the two preset scans from what the platform reports. Each Build
 * function first calls StartOver, then appends registry roots and folders and turns on cookie and
 * memory scanning. The Add functions only append, so calling them without StartOver adds to the
 * lists as they stand. AddRegistryRoot is the one path by which a registry root enters the list.
 */
#include "scan/option_builder.h"

#include "base/text.h"
#include "scan/process_source.h"
#include "scan/scan_platform.h"

namespace {

// Each name is passed through AddRegistryRoot. AddExpressRoots ignores the result, so a key that
// does not open is left out without any report.
const char* const kExpressRoots[] = {
    "HKEY_CLASSES_ROOT\\clsid",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunServices",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunServicesOnce",
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\RunServices",
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\RunServicesOnce",
};

const int kExpressSpecialFolders[] = {kCsidlProgramFiles, kCsidlLocalAppData, kCsidlPersonal};

// Binds options->registry right after clearing, so it names the platform's registry source even
// when no root opens later.
void StartOver(ScanPlatform* platform, ScanOptions* options) {
  options->Clear();
  options->registry = platform->Registry();
}

}  // namespace

bool AddRegistryRoot(ScanPlatform* platform, const std::string& display_name,
                     ScanOptions* options) {
  RegistrySource* registry = platform->Registry();
  ScanRegistryRoot root;
  // On failure nothing is appended, and options->registry keeps whatever value it had before.
  if (!OpenRegistryPath(registry, display_name, &root.key, &root.owned)) return false;
  root.displayName = display_name;
  options->registry = registry;
  options->registryRoots.push_back(root);
  // The other view's key of the same name, right after it, where it is a
  // key of its own (the 32-bit view's Run key beside the 64-bit one).
  // A twin below the root (HKEY_LOCAL_MACHINE\Software\Wow6432Node for
  // HKEY_LOCAL_MACHINE\Software) is walked with it already.
  ScanRegistryRoot twin;
  // The twin is skipped when its name starts with display_name plus a backslash. For
  // "HKEY_LOCAL_MACHINE\Software" (27 characters), the first 28 characters of its twin are that
  // name plus "\", so the twin is skipped.
  if (registry->OtherViewName(display_name, &twin.displayName) &&
      !(twin.displayName.size() > display_name.size() &&
        EqualsNoCase(twin.displayName.substr(0, display_name.size() + 1), display_name + "\\")) &&
      OpenRegistryPath(registry, twin.displayName, &twin.key, &twin.owned))
    options->registryRoots.push_back(twin);
  // The result reflects only the first root; a twin that does not open is dropped without changing
  // it.
  return true;
}

void AddExpressRoots(ScanPlatform* platform, ScanOptions* options) {
  for (const char* name : kExpressRoots) AddRegistryRoot(platform, name, options);
}

void AddExpressFolders(ScanPlatform* platform, ScanOptions* options) {
  std::string folder;
  if (platform->WindowsFolder(&folder)) options->folders.push_back(folder);
  for (int csidl : kExpressSpecialFolders) {
    // A missing special folder is left out, never added as an empty entry.
    if (platform->SpecialFolder(csidl, &folder) && !folder.empty())
      options->folders.push_back(folder);
    // On a 64-bit Windows the other program files folder comes right after.
    if (platform->SpecialFolderOtherView(csidl, &folder) && !folder.empty())
      options->folders.push_back(folder);
  }
}

void AddDeepRoots(ScanPlatform* platform, ScanOptions* options) {
  AddRegistryRoot(platform, "HKEY_CURRENT_USER", options);
  AddRegistryRoot(platform, "HKEY_LOCAL_MACHINE", options);
  AddRegistryRoot(platform, "HKEY_CLASSES_ROOT", options);
  // A family that is neither 9x nor NT gets only the three hives above.
  int family = platform->Family();
  if (family == kPlatformWin9x) {
    AddRegistryRoot(platform, "HKEY_DYN_DATA", options);
  } else if (family == kPlatformNt) {
    AddRegistryRoot(platform, "HKEY_PERFORMANCE_DATA", options);
  }
}

void AddFixedDrives(ScanPlatform* platform, ScanOptions* options) {
  uint32_t drives = platform->LogicalDrives();
  // Bit 0 is drive A. For example, a mask of 0x0C sets bits 2 and 3, giving C and D, and each is
  // kept only when DriveType returns kDriveFixed. Entries have no trailing backslash, such as
  // "C:".
  for (int bit = 0; bit < 32; ++bit) {
    if ((drives & (uint32_t{1} << bit)) == 0) continue;
    char letter = static_cast<char>('A' + bit);
    if (platform->DriveType(letter) == kDriveFixed)
      options->folders.push_back(std::string(1, letter) + ":");
  }
}

void BuildExpressOptions(ScanPlatform* platform, ScanOptions* options) {
  // This must come first, because every Add step below appends to the lists left by earlier calls.
  StartOver(platform, options);
  AddExpressRoots(platform, options);
  AddExpressFolders(platform, options);
  // Cookie and memory scanning are set here; any other flags stay as Clear left them.
  options->scanCookies = true;
  options->scanMemory = true;
}

void BuildDeepOptions(ScanPlatform* platform, ScanOptions* options) {
  StartOver(platform, options);
  AddDeepRoots(platform, options);
  AddFixedDrives(platform, options);
  options->scanCookies = true;
  options->scanMemory = true;
}
