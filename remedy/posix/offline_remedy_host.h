// The system's part of a Windows volume cleaned while its Windows does not
// run: there are no processes to end, no modules to (un)register and no next
// start to delete at. OfflineRemedyHost puts the console's answers beside
// it: nobody is there to ask, so every question gets its safe answer and
// every message becomes a line.
#ifndef QX_REMEDY_POSIX_OFFLINE_REMEDY_HOST_H_
#define QX_REMEDY_POSIX_OFFLINE_REMEDY_HOST_H_

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "remedy/console_remedy_host.h"
#include "remedy/remedy_system.h"

class OfflineRemedySystem : public RemedySystem {
 public:
  // windows_folder: the volume's, as a Windows path. Its one line goes to
  // out after prefix; none when out is null.
  OfflineRemedySystem(std::string windows_folder, std::FILE* out, std::string prefix)
      : windows_folder_(std::move(windows_folder)), out_(out), prefix_(std::move(prefix)) {}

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
  // The system's text for the codes the native Env gives.
  std::string ErrorText(uint32_t code) override;

 private:
  std::string windows_folder_;
  std::FILE* out_;
  std::string prefix_;
  bool said_modules_ = false;
};

class OfflineRemedyHost : public ConsoleRemedyHost {
 public:
  OfflineRemedyHost(std::string windows_folder, std::FILE* out, const std::string& prefix)
      : ConsoleRemedyHost(&system_, out, prefix), system_(std::move(windows_folder), out, prefix) {}

 private:
  OfflineRemedySystem system_;
};

#endif  // QX_REMEDY_POSIX_OFFLINE_REMEDY_HOST_H_
