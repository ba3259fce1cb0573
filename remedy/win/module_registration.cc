#include "remedy/win/module_registration.h"

#include <windows.h>

#include <vector>

namespace {

std::string SystemFolder() {
  char folder[MAX_PATH];
  UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::string();
  std::string path(folder, length);
  if (path.back() != '\\') path += '\\';
  return path;
}

// Runs "regsvr32 /s [/u] PATH" from the system folder, hidden, and waits for
// it at most time_limit_ms.
ModuleRegistrationResult RunRegistrationHelper(const std::string& module_path, bool unregister,
                                               unsigned time_limit_ms) {
  const std::string folder = SystemFolder();
  if (folder.empty()) return ModuleRegistrationResult::kNotStarted;
  // The full path of the system's program: never one found beside the
  // module or in the current folder.
  const std::string program = folder + "regsvr32.exe";
  std::string command = "\"" + program + "\" /s " + (unregister ? "/u " : "") + "\"" + module_path + "\"";
  std::vector<char> command_line(command.begin(), command.end());
  command_line.push_back('\0');

  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process = {};
  // The helper inherits the error mode: a module that crashes it or cannot
  // be loaded ends it without a system box waiting for the user.
  UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  BOOL started = CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                                CREATE_NO_WINDOW, nullptr, folder.c_str(), &startup, &process);
  SetErrorMode(old_mode);
  if (!started) return ModuleRegistrationResult::kNotStarted;
  CloseHandle(process.hThread);

  ModuleRegistrationResult result;
  if (WaitForSingleObject(process.hProcess, time_limit_ms) == WAIT_OBJECT_0) {
    DWORD exit_code = 1;
    GetExitCodeProcess(process.hProcess, &exit_code);
    result = exit_code == 0 ? ModuleRegistrationResult::kDone : ModuleRegistrationResult::kFailed;
  } else {
    TerminateProcess(process.hProcess, 1);
    // Once it has ended it holds the module file no longer, so the caller
    // can delete it.
    WaitForSingleObject(process.hProcess, 5000);
    result = ModuleRegistrationResult::kTimedOut;
  }
  CloseHandle(process.hProcess);
  return result;
}

}  // namespace

ModuleRegistrationResult UnregisterModule(const std::string& module_path, unsigned time_limit_ms) {
  return RunRegistrationHelper(module_path, true, time_limit_ms);
}

ModuleRegistrationResult RegisterModule(const std::string& module_path, unsigned time_limit_ms) {
  return RunRegistrationHelper(module_path, false, time_limit_ms);
}
