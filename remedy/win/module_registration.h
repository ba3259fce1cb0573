// Registration of self-registering modules (DllRegisterServer and
// DllUnregisterServer) for removal, quarantine and restore, in a helper process.
#ifndef QX_REMEDY_WIN_MODULE_REGISTRATION_H_
#define QX_REMEDY_WIN_MODULE_REGISTRATION_H_

#include <string>

// How a registration helper ended.
enum class ModuleRegistrationResult {
  kDone,        // the helper reported success
  kFailed,      // it reported failure or crashed (no export, not a module, ...)
  kTimedOut,    // it did not end within the time limit and was ended
  kNotStarted,  // the system's registration program could not be started
};

// A suspect module's start-up code must never run inside this program, so
// the system's regsvr32 does the work, hidden, and is ended when it takes
// longer than this.
constexpr unsigned kModuleRegistrationTimeLimitMs = 10000;

// Unregisters the module ("regsvr32 /s /u PATH"). Whatever the result, the
// caller goes on with the module as a file; nothing is shown to the user.
ModuleRegistrationResult UnregisterModule(const std::string& module_path,
                                          unsigned time_limit_ms = kModuleRegistrationTimeLimitMs);

// Registers the module again after a restore ("regsvr32 /s PATH").
ModuleRegistrationResult RegisterModule(const std::string& module_path,
                                        unsigned time_limit_ms = kModuleRegistrationTimeLimitMs);

#endif  // QX_REMEDY_WIN_MODULE_REGISTRATION_H_
