// The Win32 RemedyHost: Toolhelp and TerminateProcess, the system's
// registration program, MoveFileExA and GetVersionExA, and message boxes
// through the program's seam.
#ifndef QX_REMEDY_WIN_WIN_REMEDY_HOST_H_
#define QX_REMEDY_WIN_WIN_REMEDY_HOST_H_

#include "remedy/remedy_host.h"

class WinRemedyHost : public RemedyHost {
 public:
  // The one the program uses; it keeps no state.
  static WinRemedyHost* Default();

  bool ListProcesses(std::vector<ProcessEntry>* processes) override;
  uint32_t OwnProcessId() override;
  bool EndProcess(uint32_t id) override;
  void UnregisterModule(const std::string& path) override;
  void RegisterModule(const std::string& path) override;
  bool PlatformFamily(uint32_t* family) override;
  bool DeleteAtRestart(const std::string& path) override;
  std::string WindowsFolder() override;
  void RequestQuit() override;
  void Notify(const std::string& text, const std::string& caption, Icon icon) override;
  Answer Ask(const std::string& text, const std::string& caption) override;
  bool Confirm(const std::string& text, const std::string& caption) override;
  std::string ErrorText(uint32_t code) override;
  // From the program's string table.
  std::string Text(int id, const std::string& name = std::string()) override;
};

#endif  // QX_REMEDY_WIN_WIN_REMEDY_HOST_H_
