// ScanPlatform gathers what a scan takes from the operating system: the three
// sources and the few folder and drive queries of the search methods.
#ifndef QX_SCAN_SCAN_PLATFORM_H_
#define QX_SCAN_SCAN_PLATFORM_H_

#include <cstdint>
#include <memory>
#include <string>

class DirectorySource;
class PathVariableTable;
class ProcessSource;
class RegistrySource;

// Special folders by their shell numbers.
constexpr int kCsidlPersonal = 0x05;
constexpr int kCsidlLocalAppData = 0x1C;
constexpr int kCsidlProgramFiles = 0x26;

constexpr int kDriveFixed = 3;

class ScanPlatform {
 public:
  virtual ~ScanPlatform() = default;

  // Null where the platform has none (no registry: no roots, no cookie
  // folders named by the registry).
  virtual RegistrySource* Registry() = 0;
  virtual DirectorySource* Directories() = 0;
  virtual ProcessSource* Processes() = 0;

  // The Windows folder, without a trailing backslash.
  virtual bool WindowsFolder(std::string* folder) = 0;
  // A special folder, never created; false when it cannot be obtained.
  virtual bool SpecialFolder(int csidl, std::string* folder) = 0;
  // The second folder of a special folder on a 64-bit Windows (the 64-bit
  // program files folder beside the one a 32-bit program is given); false
  // where there is none.
  virtual bool SpecialFolderOtherView(int csidl, std::string* folder) {
    (void)csidl;
    (void)folder;
    return false;
  }
  // Bit n set: drive 'A' + n exists.
  virtual uint32_t LogicalDrives() = 0;
  // The drive type of "X:\" (kDriveFixed for a fixed drive).
  virtual int DriveType(char letter) = 0;
  // kPlatformWin9x or kPlatformNt.
  virtual int Family() = 0;
};

// The platform's own: the registry, FindFirstFileA, Toolhelp and the shell
// on Windows. Natively there is no registry and no process list; folders are
// the drives of the process drive map, and the Windows and special folders
// come from the path variable table (which must outlive the platform).
std::unique_ptr<ScanPlatform> NewPlatformScanPlatform(const PathVariableTable& folders);

#endif  // QX_SCAN_SCAN_PLATFORM_H_
