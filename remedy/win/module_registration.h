// Registration of self-registering modules (DllRegisterServer and
// DllUnregisterServer): one place for removal, quarantine and restore.
#ifndef QX_REMEDY_WIN_MODULE_REGISTRATION_H_
#define QX_REMEDY_WIN_MODULE_REGISTRATION_H_

#include <string>

// Unregisters the module; a module that does not load or lacks the export
// is left as it is, without a message.
void UnregisterModule(const std::string& module_path);

// Registers the module again (after a restore); failures are silent too.
void RegisterModule(const std::string& module_path);

#endif  // QX_REMEDY_WIN_MODULE_REGISTRATION_H_
