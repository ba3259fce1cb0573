/*
 * Converts between a registry value's display path and its key-and-name pair. Where the length of
 * the value's own name is known, the split is made at that length rather than at the last
 * backslash, so a name holding "\" survives.
 */
#include "scan/registry_name.h"

#include "scan/found_item.h"

std::string ValueDisplayPath(const RegistryValueName& value) { return value.key + "\\" + value.name; }

RegistryValueName ParseValueDisplayPath(std::string_view display) {
  size_t slash = display.rfind('\\');
  if (slash == std::string_view::npos) return {std::string(), std::string(display)};
  return {std::string(display.substr(0, slash)), std::string(display.substr(slash + 1))};
}

RegistryValueName ValueWithNameSize(std::string_view display, size_t name_size) {
  // Example: "HKCU\Run\a\b" (12 bytes) with name_size 3 looks at byte 8, which is "\", giving key
  // "HKCU\Run" and name "a\b". A zero or oversized size, or no "\" there, falls back to the plain
  // parse.
  if (name_size == 0 || name_size >= display.size() || display[display.size() - name_size - 1] != '\\')
    return ParseValueDisplayPath(display);
  size_t slash = display.size() - name_size - 1;
  return {std::string(display.substr(0, slash)), std::string(display.substr(slash + 1))};
}

RegistryValueName ValueOfFinding(const FoundItem& finding) {
  const std::string& path = finding.path;
  const std::string& name = finding.value_name;
  // The kept name must be a strict suffix of the path; ValueWithNameSize then also checks that "\"
  // precedes it.
  if (!name.empty() && path.size() > name.size() &&
      path.compare(path.size() - name.size(), name.size(), name) == 0)
    return ValueWithNameSize(path, name.size());
  return ParseValueDisplayPath(path);
}

bool SplitHive(std::string_view path, std::string* hive, std::string* rest) {
  size_t slash = path.find('\\');
  if (slash == std::string_view::npos) return false;
  *hive = std::string(path.substr(0, slash));
  *rest = std::string(path.substr(slash + 1));
  return true;
}
