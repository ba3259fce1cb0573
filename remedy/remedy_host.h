// RemedyHost is what removal, quarantine and restore take from the system
// beside files (Env) and the registry (RegistryStore): processes, module
// registration, the restart-time deletion records, and the questions and
// messages they put to the user.
#ifndef QX_REMEDY_REMEDY_HOST_H_
#define QX_REMEDY_REMEDY_HOST_H_

#include <cstdint>
#include <string>
#include <vector>

#include "scan/process_source.h"

// Platform families as GetVersionExA names them.
constexpr uint32_t kFamilyWin9x = 1;
constexpr uint32_t kFamilyNt = 2;

class RemedyHost {
 public:
  enum Icon { kPlain, kInformation, kStop };
  enum Answer { kYes, kNo, kCancel };

  virtual ~RemedyHost() = default;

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
  // Asks the program to end once control returns to its message loop.
  virtual void RequestQuit() = 0;

  // A message box without owner.
  virtual void Notify(const std::string& text, const std::string& caption, Icon icon) = 0;
  // A Yes, No and Cancel question without owner (question icon).
  virtual Answer Ask(const std::string& text, const std::string& caption) = 0;
  // A Yes and No question without owner (question icon) whose default is
  // No; true for Yes.
  virtual bool Confirm(const std::string& text, const std::string& caption) = 0;
  // The system's message text for an error code; "" when it has none.
  virtual std::string ErrorText(uint32_t code) = 0;

  // A text the user is shown, by its string id (remedy/removal_messages.h),
  // with "%s" replaced by name. The program loads it from its string table;
  // this default is the portable wording, for a front end without one.
  virtual std::string Text(int id, const std::string& name = std::string());
};

// Replaces the first "%s" of text by name (taken as it is, "%" included).
std::string WithName(std::string text, const std::string& name);

// The portable wording of a text by its string id, with name in it.
std::string PortableText(int id, const std::string& name);

#endif  // QX_REMEDY_REMEDY_HOST_H_
