/*
 * Decides whether the path a quarantine record names has the form its kind allows.
 * IsPlainLocalPath checks the drive prefix, then splits the rest at each backslash and hands every
 * name to IsPlainName, which refuses dot names, trailing dots or spaces, reserved characters and,
 * through IsDevice, device names. IsRegistryPath only checks that the part before the first
 * backslash is a known hive and that something follows that backslash. IsDamagedQuarantineItem
 * adds the record's whole-path check to this, and the list's type column shows its answer.
 */
#include "vault/quarantine_path.h"

#include <string>

#include "base/text.h"
#include "vault/quarantine_item.h"

namespace {

const char* const kHives[] = {"HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE",
                              "HKEY_USERS",            "HKEY_PERFORMANCE_DATA",
                              "HKEY_CURRENT_CONFIG",   "HKEY_DYN_DATA"};

const char* const kDevices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",    "COM3",     "COM4",
                                "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1",    "LPT2",     "LPT3",
                                "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",    "CONIN$",   "CONOUT$",
                                "CLOCK$"};

// The base is cut at the first dot, so "COM1.log.txt" has the base "COM1" and counts as a device;
// the comparison ignores case, so "nul" matches as well.
bool IsDevice(std::string_view name) {
  // "NUL.txt" names the device as well.
  std::string_view base = name.substr(0, name.find('.'));
  for (const char* device : kDevices)
    if (EqualsNoCase(base, device)) return true;
  return false;
}

bool IsPlainName(std::string_view name) {
  // An empty name also catches doubled or trailing backslashes: "C:\a\\b" and "C:\a\" both yield
  // an empty name here.
  if (name.empty() || name == "." || name == ".." || name.back() == '.' || name.back() == ' ') return false;
  for (char c : name) {
    // The byte is read unsigned so that high ANSI bytes pass and only bytes below 0x20 count as
    // control characters; the backslash is not listed because the caller has already split on it.
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || c == ':' || c == '/' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
      return false;
  }
  return !IsDevice(name);
}

bool IsPlainLocalPath(std::string_view path) {
  // At least one character must follow "C:\", so "C:\" alone fails; "\\?\..." and network paths
  // fail here because their second byte is a backslash, not a colon.
  if (path.size() < 4 || path[1] != ':' || path[2] != '\\') return false;
  char drive = path[0];
  if (!((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z'))) return false;
  size_t start = 3;
  for (;;) {
    size_t slash = path.find('\\', start);
    // For "C:\dir\a.txt", the names checked are "dir" and then "a.txt", which is the last one
    // because no backslash follows it.
    if (!IsPlainName(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start)))
      return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

bool IsRegistryPath(std::string_view path) {
  size_t slash = path.find('\\');
  // "HKEY_USERS" with no backslash, or "HKEY_USERS\" with nothing after it, is refused; the key
  // path after the hive is not checked further.
  if (slash == std::string_view::npos || slash + 1 == path.size()) return false;
  for (const char* hive : kHives)
    if (EqualsNoCase(path.substr(0, slash), hive)) return true;
  return false;
}

}  // namespace

bool IsPlainQuarantinePath(int kind, std::string_view path) {
  switch (kind) {
    case kQuarantineModule:
    case kQuarantineFile:
      return IsPlainLocalPath(path);
    case kQuarantineRegistryValue:
    case kQuarantineRegistryKey:
      return IsRegistryPath(path);
    default:
      return false;
  }
}

bool IsDamagedQuarantineItem(const QuarantineItem& item) {
  // A cut path counts as damaged before its form is even checked.
  return !item.HasWholePath() || !IsPlainQuarantinePath(item.kind, item.Path());
}

const char* QuarantineListTypeName(const QuarantineItem& item) {
  return IsDamagedQuarantineItem(item) ? "Damaged" : QuarantineKindName(item.kind);
}
