/*
 * Flags executables whose file name, before its first dot, holds only digits and "!", ":" or "?",
 * and answers with the database's heuristic record from index B.
 */
#include "scan/heuristic.h"

#include <cstring>

#include "base/text.h"
#include "db/threat_database.h"

const ThreatRecord* HeuristicCheck(const CThreatDatabase& db, const std::string& path) {
  size_t slash = path.rfind('\\');
  std::string_view name(path);
  if (slash != std::string::npos) name.remove_prefix(slash + 1);

  // Split at the first dot: 123.tmp.exe has the extension tmp.exe.
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return nullptr;
  std::string_view base = name.substr(0, dot);
  std::string_view ext = name.substr(dot + 1);
  if (!EqualsNoCase(ext, "exe") && !EqualsNoCase(ext, "com") && !EqualsNoCase(ext, "ocx") &&
      !EqualsNoCase(ext, "dll"))
    return nullptr;

  static const char kAllowed[] = "!:?1234567890";
  // An empty base such as ".exe" passes this loop; the c == '\0' test keeps strchr from matching
  // the table's terminator.
  for (char c : UpperCase(base))
    if (c == '\0' || !strchr(kAllowed, c)) return nullptr;

  int found = 0;
  const ThreatRecord* threat = nullptr;
  // Looked up by the fixed key with an empty checksum; a zero count gives null.
  db.IndexB().FindByPath(kHeuristicKey, "", &found, &threat);
  return found ? threat : nullptr;
}
