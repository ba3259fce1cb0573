#include "remedy/win/module_registration.h"

#include <windows.h>

namespace {

// Loads the module and calls one of its registration exports.
void CallRegistrationExport(const std::string& module_path, const char* export_name) {
  // No system box about a module that does not load: it is simply deleted.
  UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryA(module_path.c_str());
  SetErrorMode(old_mode);
  if (module == nullptr) return;
  typedef HRESULT(STDAPICALLTYPE * RegistrationFn)();
  RegistrationFn call =
      reinterpret_cast<RegistrationFn>(reinterpret_cast<void*>(GetProcAddress(module, export_name)));
  if (call != nullptr) call();
  FreeLibrary(module);
}

}  // namespace

void UnregisterModule(const std::string& module_path) { CallRegistrationExport(module_path, "DllUnregisterServer"); }

void RegisterModule(const std::string& module_path) { CallRegistrationExport(module_path, "DllRegisterServer"); }
