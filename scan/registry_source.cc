/*
 * Opens registry keys by display name through a RegistrySource, and derives a key's twin name
 * under Wow6432Node. The twin is offered only when the source itself can open that node, which is
 * how a view with a single registry answers false.
 */
#include "scan/registry_source.h"

#include "base/text.h"

bool OpenRegistryPath(RegistrySource* source, const std::string& display_name, RegKey* key,
                      bool* owned) {
  *key = 0;
  *owned = false;
  if (source == nullptr) return false;
  size_t slash = display_name.find('\\');
  // Without a "\", substr up to npos takes the whole name as the hive.
  std::string hive = display_name.substr(0, slash);
  RegKey root = 0;
  if (!source->Root(hive, &root)) return false;
  if (slash == std::string::npos) {
    *key = root;
    return true;
  }
  // Only a key opened here is owned; a root handed back alone is never closed by the caller.
  if (!source->Open(root, display_name.substr(slash + 1), key)) return false;
  *owned = true;
  return true;
}

namespace {

bool KeyOpens(RegistrySource* source, const std::string& display_name) {
  RegKey key = 0;
  bool owned = false;
  if (!OpenRegistryPath(source, display_name, &key, &owned)) return false;
  if (owned) source->Close(key);
  return true;
}

}  // namespace

bool Wow6432NodeTwinName(RegistrySource* source, const std::string& display_name, std::string* other) {
  const std::vector<std::string> parts = SplitAtBackslashes(display_name);
  // Where the node sits: below HKEY_LOCAL_MACHINE\SOFTWARE, or below the
  // class root.
  size_t at = 0;
  if (parts.size() >= 3 && EqualsNoCase(parts[0], "HKEY_LOCAL_MACHINE") && EqualsNoCase(parts[1], "SOFTWARE"))
    at = 2;
  else if (parts.size() >= 2 && EqualsNoCase(parts[0], "HKEY_CLASSES_ROOT"))
    at = 1;
  // at stays 0 when neither layout matched, and a name already under Wow6432Node has no twin.
  // Example: "HKEY_LOCAL_MACHINE\SOFTWARE\X" gives at 2, node
  // "HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node" and twin
  // "HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\X", with the parts keeping their case.
  if (at == 0 || EqualsNoCase(parts[at], "Wow6432Node")) return false;
  std::string node;
  for (size_t i = 0; i < at; ++i) node += (i ? "\\" : "") + parts[i];
  node += "\\Wow6432Node";
  if (!KeyOpens(source, node)) return false;  // a 32-bit Windows: one view
  std::string name = node;
  for (size_t i = at; i < parts.size(); ++i) name += "\\" + parts[i];
  *other = name;
  return true;
}
