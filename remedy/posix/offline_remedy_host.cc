/*
 * Gives the offline system the few behaviours that are more than a constant: an empty process
 * list, one notice about modules for the whole run, and the system's wording for the error codes
 * the native Env returns.
 */
#include "remedy/posix/offline_remedy_host.h"

#include "base/env.h"

bool OfflineRemedySystem::ListProcesses(std::vector<ProcessEntry>* processes) {
  processes->clear();
  return false;
}

// Only the first call can print; said_modules_ is set before the null check, so when out is null
// no later call prints either.
void OfflineRemedySystem::UnregisterModule(const std::string&) {
  if (said_modules_) return;
  said_modules_ = true;
  if (out_ == nullptr) return;
  std::fprintf(out_, "%smodules are not unregistered offline (Windows is not running): they are taken as files\n",
               prefix_.c_str());
  std::fflush(out_);
}

std::string OfflineRemedySystem::ErrorText(uint32_t code) {
  switch (code) {
    case kErrorFileNotFound: return "The system cannot find the file specified.";
    case kErrorPathNotFound: return "The system cannot find the path specified.";
    case kErrorAccessDenied: return "Access is denied.";
    case kErrorSharingViolation:
      return "The process cannot access the file because it is being used by another process.";
    case kErrorDiskFull: return "There is not enough space on the disk.";
    case kErrorFolderNotEmpty: return "The directory is not empty.";
    default: return "Error " + std::to_string(code) + ".";
  }
}
