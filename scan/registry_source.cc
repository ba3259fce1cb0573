#include "scan/registry_source.h"

bool OpenRegistryPath(RegistrySource* source, const std::string& display_name, RegKey* key,
                      bool* owned) {
  *key = 0;
  *owned = false;
  if (source == nullptr) return false;
  size_t slash = display_name.find('\\');
  std::string hive = display_name.substr(0, slash);
  RegKey root = 0;
  if (!source->Root(hive, &root)) return false;
  if (slash == std::string::npos) {
    *key = root;
    return true;
  }
  if (!source->Open(root, display_name.substr(slash + 1), key)) return false;
  *owned = true;
  return true;
}
