// ConsoleRemedyHost is the RemedyHost of a run without windows: the system's
// part is another's, and every question gets its safe answer (nothing
// deleted or replaced that was not asked for), said on a stream together
// with the messages the program would show.
#ifndef QX_REMEDY_CONSOLE_REMEDY_HOST_H_
#define QX_REMEDY_CONSOLE_REMEDY_HOST_H_

#include <cstdio>
#include <string>
#include <utility>

#include "remedy/remedy_host.h"

class ConsoleRemedyHost : public RemedyHost {
 public:
  // system: processes, registration, restart deletion and error texts (not
  // owned). Lines go to out, each after prefix; none when out is null.
  ConsoleRemedyHost(RemedySystem* system, std::FILE* out, std::string prefix)
      : system_(system), out_(out), prefix_(std::move(prefix)) {}

  bool ListProcesses(std::vector<ProcessEntry>* processes) override { return system_->ListProcesses(processes); }
  uint32_t OwnProcessId() override { return system_->OwnProcessId(); }
  bool EndProcess(uint32_t id) override { return system_->EndProcess(id); }
  void UnregisterModule(const std::string& path) override { system_->UnregisterModule(path); }
  void RegisterModule(const std::string& path) override { system_->RegisterModule(path); }
  bool PlatformFamily(uint32_t* family) override { return system_->PlatformFamily(family); }
  bool DeleteAtRestart(const std::string& path) override { return system_->DeleteAtRestart(path); }
  std::string WindowsFolder() override { return system_->WindowsFolder(); }
  // The run goes on to its end: there is no message loop to leave.
  void RequestQuit() override {}

  // A line each; questions are answered No (Yes, No and Cancel ones too:
  // a read-only file is kept, and the removal goes on).
  void Notify(const std::string& text, const std::string& caption, Icon icon) override;
  Answer Ask(const std::string& text, const std::string& caption) override;
  bool Confirm(const std::string& text, const std::string& caption) override;
  // The system's text on one line, without its line ends.
  std::string ErrorText(uint32_t code) override;

 private:
  void Say(const std::string& text);

  RemedySystem* system_;
  std::FILE* out_;
  std::string prefix_;
};

#endif  // QX_REMEDY_CONSOLE_REMEDY_HOST_H_
