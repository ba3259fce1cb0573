// The native scan platform: drives of the process drive map, folders from the
// path variable table, no Windows process list, and a registry only where
// one is given (the hives of a volume scanned offline).
#include "base/posix/drive_map.h"
#include "db/path_variables.h"
#include "scan/posix/posix_directory_source.h"
#include "scan/posix/posix_scan_platform.h"
#include "scan/process_source.h"
#include "scan/scan_platform.h"

namespace {

class PosixScanPlatform : public ScanPlatform {
 public:
  PosixScanPlatform(const PathVariableTable& folders, RegistrySource* registry)
      : folders_(folders), registry_(registry) {}

  RegistrySource* Registry() override { return registry_; }
  DirectorySource* Directories() override { return &directories_; }
  ProcessSource* Processes() override { return &processes_; }

  bool WindowsFolder(std::string* folder) override { return SlotFolder(kSlotWindows, folder); }

  bool SpecialFolder(int csidl, std::string* folder) override {
    switch (csidl) {
      case kCsidlProgramFiles: return SlotFolder(kSlotProgramFiles, folder);
      case kCsidlLocalAppData: return SlotFolder(kSlotLocalAppData, folder);
      case kCsidlPersonal: return SlotFolder(kSlotPersonal, folder);
      default: return false;
    }
  }

  uint32_t LogicalDrives() override {
    uint32_t drives = 0;
    for (int bit = 0; bit < 26; ++bit) {
      if (Mapped(static_cast<char>('A' + bit))) drives |= uint32_t{1} << bit;
    }
    return drives;
  }

  // Every mapped drive stands for a fixed disk.
  int DriveType(char letter) override { return Mapped(letter) ? kDriveFixed : 1; }

  int Family() override { return kPlatformNt; }

 private:
  bool SlotFolder(PathSlot slot, std::string* folder) {
    *folder = folders_.Slot(slot);
    return !folder->empty();
  }

  static bool Mapped(char letter) {
    std::string root = std::string(1, letter) + ":\\";
    return ProcessDriveMap().ToHost(root) != root;
  }

  const PathVariableTable& folders_;
  RegistrySource* registry_;
  PosixDirectorySource directories_;
  EmptyProcessSource processes_;
};

}  // namespace

std::unique_ptr<ScanPlatform> NewPlatformScanPlatform(const PathVariableTable& folders) {
  return std::make_unique<PosixScanPlatform>(folders, nullptr);
}

std::unique_ptr<ScanPlatform> NewPosixScanPlatform(const PathVariableTable& folders,
                                                   RegistrySource* registry) {
  return std::make_unique<PosixScanPlatform>(folders, registry);
}
