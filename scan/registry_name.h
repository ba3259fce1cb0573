// Registry names as findings, logs and quarantine files write them: a hive
// name, "\" and the key path, and for a value "\" and the value's own name.
// A value's name may itself hold "\", so the scan keeps it apart from its
// key's path all the way to the removal.
#ifndef QX_SCAN_REGISTRY_NAME_H_
#define QX_SCAN_REGISTRY_NAME_H_

#include <string>
#include <string_view>

struct FoundItem;

// One registry value: its key's display path and its own name.
struct RegistryValueName {
  std::string key;   // "HKEY_CURRENT_USER\Software\Run"
  std::string name;  // "Updater", or "a\b"
};

// key + "\" + name: the value's display path.
std::string ValueDisplayPath(const RegistryValueName& value);

// The one parse of a value's display path, for where nothing else tells the
// name: split at the last "\" (a path alone cannot tell a name holding "\"
// from a sub-key). A path without "\" is all name.
RegistryValueName ParseValueDisplayPath(std::string_view display);

// The value a registry value finding names: the name the scan kept when it
// fits the path, otherwise the parsed display path.
RegistryValueName ValueOfFinding(const FoundItem& finding);

// The value a display path names when its own name is known to be
// name_size bytes long (0: unknown, parse the path).
RegistryValueName ValueWithNameSize(std::string_view display, size_t name_size);

// "HIVE\rest" into the hive's name and the rest; false without a "\".
bool SplitHive(std::string_view path, std::string* hive, std::string* rest);

#endif  // QX_SCAN_REGISTRY_NAME_H_
