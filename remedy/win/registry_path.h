// Registry paths as findings and logs write them: a root key name, "\" and
// the key path (and for a value, "\" and the value name).
#ifndef QX_REMEDY_WIN_REGISTRY_PATH_H_
#define QX_REMEDY_WIN_REGISTRY_PATH_H_

#include <windows.h>

#include <string>

// The predefined key named "HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG",
// "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
// "HKEY_PERFORMANCE_DATA" or "HKEY_DYN_DATA", in any case; null otherwise.
HKEY RegistryRootByName(const std::string& name);

// Splits "ROOT\rest" at its first "\": the root key and the rest. False when
// the path has no "\" or the root name is unknown.
bool SplitRegistryPath(const std::string& path, HKEY* root, std::string* rest);

#endif  // QX_REMEDY_WIN_REGISTRY_PATH_H_
