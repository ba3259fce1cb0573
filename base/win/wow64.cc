/*
 * Looks up the WOW64 calls in kernel32 once, on first use, and keeps them in one static table that
 * every function here reads. FileRedirectionOff saves and restores the thread's last error around
 * its own calls, so that a file call made between its constructor and destructor keeps its error.
 */
#include "base/win/wow64.h"

namespace {

struct Wow64Calls {
  using DisableFn = BOOL(WINAPI*)(PVOID*);
  using RevertFn = BOOL(WINAPI*)(PVOID);
  using SystemWow64Fn = UINT(WINAPI*)(LPSTR, UINT);
  bool wow64 = false;
  DisableFn disable = nullptr;
  RevertFn revert = nullptr;
  SystemWow64Fn system_wow64 = nullptr;
};

template <typename Fn>
Fn Lookup(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

const Wow64Calls& Calls() {
  static const Wow64Calls calls = [] {
    Wow64Calls c;
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
    IsWow64Fn is_wow64 = Lookup<IsWow64Fn>(kernel, "IsWow64Process");
    BOOL wow64 = FALSE;
    // A kernel32 without IsWow64Process counts as not WOW64, and then no other call is looked up.
    c.wow64 = is_wow64 != nullptr && is_wow64(GetCurrentProcess(), &wow64) && wow64;
    if (c.wow64) {
      c.disable = Lookup<Wow64Calls::DisableFn>(kernel, "Wow64DisableWow64FsRedirection");
      c.revert = Lookup<Wow64Calls::RevertFn>(kernel, "Wow64RevertWow64FsRedirection");
      c.system_wow64 = Lookup<Wow64Calls::SystemWow64Fn>(kernel, "GetSystemWow64DirectoryA");
      // Disable is kept only when revert is also there, so redirection is never turned off without
      // a way to turn it back on.
      if (c.revert == nullptr) c.disable = nullptr;
    }
    return c;
  }();
  return calls;
}

}  // namespace

bool RunsOnWow64() { return Calls().wow64; }

REGSAM RegistryViewFlag() { return RunsOnWow64() ? KEY_WOW64_64KEY : 0; }

std::string Wow64SystemFolder() {
  const Wow64Calls& c = Calls();
  if (c.system_wow64 == nullptr) return std::string();
  char buffer[MAX_PATH] = {};
  UINT n = c.system_wow64(buffer, MAX_PATH);
  // A count of MAX_PATH or more means the buffer was too small, and that result gives an empty
  // string.
  return n > 0 && n < MAX_PATH ? std::string(buffer, n) : std::string();
}

FileRedirectionOff::FileRedirectionOff() {
  const Wow64Calls& c = Calls();
  // The last error is the caller's: the file call after this sets its own.
  DWORD error = GetLastError();
  if (c.disable != nullptr) off_ = c.disable(&old_) != 0;
  SetLastError(error);
}

FileRedirectionOff::~FileRedirectionOff() {
  if (!off_) return;
  // The file call's error must survive the revert.
  DWORD error = GetLastError();
  Calls().revert(old_);
  SetLastError(error);
}
