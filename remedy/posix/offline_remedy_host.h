// OfflineRemedyHost is the RemedyHost of a Windows volume cleaned while its
// Windows does not run: there are no processes to end, no modules to
// (un)register and no next start to delete at, and nobody to ask, so every
// question gets its safe answer and every message becomes a line.
#ifndef QX_REMEDY_POSIX_OFFLINE_REMEDY_HOST_H_
#define QX_REMEDY_POSIX_OFFLINE_REMEDY_HOST_H_

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "remedy/console_remedy_host.h"

class OfflineRemedyHost : public ConsoleRemedyHost {
 public:
  // windows_folder: the volume's, as a Windows path. Lines go to out, each
  // after prefix; none when out is null.
  OfflineRemedyHost(std::string windows_folder, std::FILE* out, std::string prefix)
      : ConsoleRemedyHost(nullptr, out, std::move(prefix)), windows_folder_(std::move(windows_folder)) {}

  // No snapshot: nothing runs on the volume.
  bool ListProcesses(std::vector<ProcessEntry>* processes) override;
  uint32_t OwnProcessId() override { return 0; }
  bool EndProcess(uint32_t) override { return false; }
  // Registration runs the module's own code on the running system: offline
  // a module is deleted or quarantined without it, and the run says so once.
  void UnregisterModule(const std::string& path) override;
  void RegisterModule(const std::string&) override {}
  // Unknown on purpose: a restart deletion recorded from here would be
  // carried out by nobody, so a file that cannot be deleted now stays, and
  // its removal fails.
  bool PlatformFamily(uint32_t*) override { return false; }
  bool DeleteAtRestart(const std::string&) override { return false; }
  std::string WindowsFolder() override { return windows_folder_; }

  // Messages and questions are the console's: a line each, and every
  // question answered No (nobody is there to ask).

  // The system's text for the codes the native Env gives.
  std::string ErrorText(uint32_t code) override;

 private:
  std::string windows_folder_;
  bool said_modules_ = false;
};

#endif  // QX_REMEDY_POSIX_OFFLINE_REMEDY_HOST_H_
