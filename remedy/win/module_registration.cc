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

// The job functions, which the 9x family lacks: looked up by name, as the
// program does for every function a supported system may not have.
struct JobFunctions {
  JobFunctions() {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (kernel == nullptr) return;
    create = reinterpret_cast<decltype(create)>(reinterpret_cast<void*>(GetProcAddress(kernel, "CreateJobObjectA")));
    limit = reinterpret_cast<decltype(limit)>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetInformationJobObject")));
    assign = reinterpret_cast<decltype(assign)>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "AssignProcessToJobObject")));
    terminate = reinterpret_cast<decltype(terminate)>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "TerminateJobObject")));
  }
  bool Present() const { return create && limit && assign && terminate; }

  HANDLE(WINAPI* create)(LPSECURITY_ATTRIBUTES, LPCSTR) = nullptr;
  BOOL(WINAPI* limit)(HANDLE, JOBOBJECTINFOCLASS, LPVOID, DWORD) = nullptr;
  BOOL(WINAPI* assign)(HANDLE, HANDLE) = nullptr;
  BOOL(WINAPI* terminate)(HANDLE, UINT) = nullptr;
};

const JobFunctions& Jobs() {
  static const JobFunctions functions;
  return functions;
}

// A job of its own for a helper created suspended, which ends it without a
// system box when it crashes and takes what it started with it when it is
// ended; null when the system has no jobs or will not put it in one (a
// program run in a job that allows no other).
HANDLE HoldInJob(HANDLE process) {
  const JobFunctions& functions = Jobs();
  if (!functions.Present()) return nullptr;
  HANDLE job = functions.create(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION | JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!functions.limit(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits)) ||
      !functions.assign(job, process)) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}

void EndJob(HANDLE job) {
  if (job != nullptr && Jobs().Present()) Jobs().terminate(job, 1);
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
  // The helper inherits the program's error mode (no box for a drive
  // without a disk or a file it cannot open) and is held in a job of its
  // own before it runs, which adds that a crash ends it without a box. The
  // program's own mode is never changed for it: other threads rely on it.
  BOOL started = CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                                CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, folder.c_str(), &startup, &process);
  if (!started) return ModuleRegistrationResult::kNotStarted;
  HANDLE job = HoldInJob(process.hProcess);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);

  ModuleRegistrationResult result;
  if (WaitForSingleObject(process.hProcess, time_limit_ms) == WAIT_OBJECT_0) {
    DWORD exit_code = 1;
    GetExitCodeProcess(process.hProcess, &exit_code);
    result = exit_code == 0 ? ModuleRegistrationResult::kDone : ModuleRegistrationResult::kFailed;
  } else {
    EndJob(job);
    TerminateProcess(process.hProcess, 1);
    // Once it has ended it holds the module file no longer, so the caller
    // can delete it.
    WaitForSingleObject(process.hProcess, 5000);
    result = ModuleRegistrationResult::kTimedOut;
  }
  if (job != nullptr) CloseHandle(job);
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
