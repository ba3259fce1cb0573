// The passes of a scan of every user: which profiles are scanned, one pass
// each as the current user, and what a later pass scans of the choice that
// the first pass scanned whole. Where the profiles come from is the
// ProfileSource: a volume's hives offline, or a running Windows' users.
#ifndef QX_REMEDY_PROFILE_PASSES_H_
#define QX_REMEDY_PROFILE_PASSES_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/path_variables.h"
#include "scan/scan_options.h"
#include "scan/scan_platform.h"

class ProfileSource {
 public:
  virtual ~ProfileSource() = default;
  // The profiles' names ("bob"), by index.
  virtual std::vector<std::string> ProfileNames() = 0;
  // The folder variables with profile index as the current user (-1: the
  // machine alone), and that profile the current user of the registry the
  // scan reads; first: whether this is the first pass, which also sees the
  // machine's class registrations.
  virtual std::unique_ptr<FolderSource> Folders(int profile, bool first) = 0;
};

// The profile indexes to scan, in order: the one called user (any letter
// case), or every one when user is empty; -1 alone (the machine) when there
// is none. False with *error when user names none of them (where: the
// volume or machine, for the message).
bool ChooseProfiles(ProfileSource* source, const std::string& user, const std::string& where,
                    std::vector<int>* passes, std::string* error);

// Narrows a pass's scan options to what is the pass's own. The first pass
// keeps everything; a later one keeps the roots of HKEY_CURRENT_USER and
// HKEY_CLASSES_ROOT (closing the others it opened). Either keeps only the
// folders no earlier pass scanned, and adds them to *scanned.
void KeepPassOwnChoice(bool first, ScanOptions* options, std::vector<std::string>* scanned);

// A later pass's platform: the Windows folder's cookies were scanned in the
// first pass and are no profile's own, so the cookie scan does not find the
// Windows folder again. Everything else is the base platform's.
class LaterPassPlatform : public ScanPlatform {
 public:
  explicit LaterPassPlatform(ScanPlatform* base) : base_(base) {}
  RegistrySource* Registry() override { return base_->Registry(); }
  DirectorySource* Directories() override { return base_->Directories(); }
  ProcessSource* Processes() override { return base_->Processes(); }
  bool WindowsFolder(std::string*) override { return false; }
  bool SpecialFolder(int csidl, std::string* folder) override { return base_->SpecialFolder(csidl, folder); }
  uint32_t LogicalDrives() override { return base_->LogicalDrives(); }
  int DriveType(char letter) override { return base_->DriveType(letter); }
  int Family() override { return base_->Family(); }

 private:
  ScanPlatform* base_;
};

#endif  // QX_REMEDY_PROFILE_PASSES_H_
