#include "fw/win/module.h"

namespace {

HINSTANCE g_resource_handle = nullptr;

// The module that contains this very function: the exe, or the DLL that
// linked its own copy of the framework.
HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ThisModule), &module);
  return module ? module : GetModuleHandleA(nullptr);
}

}  // namespace

HINSTANCE AfxGetInstanceHandle() {
  static HINSTANCE instance = ThisModule();
  return instance;
}

HINSTANCE AfxGetResourceHandle() {
  return g_resource_handle ? g_resource_handle : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE instance) { g_resource_handle = instance; }

std::string AfxLoadString(UINT id) {
  // A string table entry is at most 4097 characters long.
  char buffer[4100];
  int n = LoadStringA(AfxGetResourceHandle(), id, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, n) : std::string();
}

std::string AfxModuleFolder(HMODULE module) {
  char path[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(module, path, sizeof path);
  if (n == 0 || n >= sizeof path) return std::string();
  std::string folder(path, n);
  size_t slash = folder.find_last_of('\\');
  return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}
