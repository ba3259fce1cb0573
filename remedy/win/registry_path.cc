#include "remedy/win/registry_path.h"

#include "base/ascii_case.h"

namespace {

struct RootName {
  const char* name;
  HKEY key;
};

const RootName kRoots[] = {
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", HKEY_USERS},
    {"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
    {"HKEY_DYN_DATA", HKEY_DYN_DATA},
};

}  // namespace

HKEY RegistryRootByName(const std::string& name) {
  for (const RootName& root : kRoots) {
    // Root names are plain ASCII, so an ASCII comparison without regard to
    // case is exact (lstrcmpiA would also ignore hyphens and apostrophes).
    if (EqualsAsciiNoCase(name, root.name)) return root.key;
  }
  return nullptr;
}

bool SplitRegistryPath(const std::string& path, HKEY* root, std::string* rest) {
  *root = nullptr;
  rest->clear();
  size_t slash = path.find('\\');
  if (slash == std::string::npos) return false;
  *root = RegistryRootByName(path.substr(0, slash));
  if (*root == nullptr) return false;
  *rest = path.substr(slash + 1);
  return true;
}
