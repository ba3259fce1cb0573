// RemedySystem is what removal, quarantine and restore take from the system
// beside files (Env) and the registry (RegistryStore): processes, module
// registration, the restart-time deletion records, the Windows folder and
// the system's texts for its error codes. It asks the user nothing.
#ifndef QX_REMEDY_REMEDY_SYSTEM_H_
#define QX_REMEDY_REMEDY_SYSTEM_H_

#include <cstdint>
#include <string>
#include <vector>

#include "scan/process_source.h"

// Platform families as GetVersionExA names them.
constexpr uint32_t kFamilyWin9x = 1;
constexpr uint32_t kFamilyNt = 2;

class RemedySystem {
 public:
  virtual ~RemedySystem() = default;

  // The running processes with their executables' full paths; false when
  // no snapshot could be taken.
  virtual bool ListProcesses(std::vector<ProcessEntry>* processes) = 0;
  // This program's own process.
  virtual uint32_t OwnProcessId() = 0;
  // Ends a process with exit code 0; false when the system refused.
  virtual bool EndProcess(uint32_t id) = 0;

  // Unregisters or registers a self-registering module, outside this
  // program; whatever the module does, the caller goes on.
  virtual void UnregisterModule(const std::string& path) = 0;
  virtual void RegisterModule(const std::string& path) = 0;

  // The platform family (kFamilyNt, kFamilyWin9x or another value); false
  // when the system does not say.
  virtual bool PlatformFamily(uint32_t* family) = 0;
  // Records the file for deletion at the next start of Windows, the NT way
  // (MoveFileExA with MOVEFILE_DELAY_UNTIL_REBOOT); false when refused.
  virtual bool DeleteAtRestart(const std::string& path) = 0;
  // The Windows folder, without a trailing "\"; "" when unknown.
  virtual std::string WindowsFolder() = 0;

  // The system's message text for an error code; "" when it has none.
  virtual std::string ErrorText(uint32_t code) = 0;
};

#endif  // QX_REMEDY_REMEDY_SYSTEM_H_
