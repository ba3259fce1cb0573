#include "remedy/posix/offline_remedy_host.h"

#include "base/env.h"

bool OfflineRemedyHost::ListProcesses(std::vector<ProcessEntry>* processes) {
  processes->clear();
  return false;
}

void OfflineRemedyHost::UnregisterModule(const std::string&) {
  if (said_modules_) return;
  said_modules_ = true;
  Say("modules are not unregistered offline (Windows is not running): they are taken as files");
}

void OfflineRemedyHost::Say(const std::string& text) {
  if (out_ == nullptr) return;
  // One line each, whatever line ends the text holds.
  std::string line;
  for (char c : text) {
    if (c == '\r') continue;
    line.push_back(c == '\n' ? ' ' : c);
  }
  std::fprintf(out_, "%s%s\n", prefix_.c_str(), line.c_str());
  std::fflush(out_);
}

void OfflineRemedyHost::Notify(const std::string& text, const std::string& caption, Icon) {
  Say(caption.empty() ? text : caption + ": " + text);
}

RemedyHost::Answer OfflineRemedyHost::Ask(const std::string& text, const std::string& caption) {
  Say(caption + ": " + text + " -> No (nobody to ask)");
  return kNo;
}

bool OfflineRemedyHost::Confirm(const std::string& text, const std::string& caption) {
  Say(caption + ": " + text + " -> No (nobody to ask)");
  return false;
}

std::string OfflineRemedyHost::ErrorText(uint32_t code) {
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
