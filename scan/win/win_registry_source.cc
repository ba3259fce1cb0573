/*
 * Implements the registry source over the Win32 registry, each open, create and delete carrying
 * the view flag taken at construction. Keys travel as RegKey integers that H casts back to HKEY;
 * predefined roots and current_user_ stand in for hives and are never closed. OtherViewName
 * compares the kernel names of one sub-key opened in the 64-bit and 32-bit views to build the
 * display name of its twin in the other view. DeleteTree removes a key with all its sub-keys,
 * walking the tree itself when a view must be named.
 */
#include "scan/win/win_registry_source.h"

#include <windows.h>
#include <shlwapi.h>

#include <vector>

#include "base/text.h"
#include "base/win/wow64.h"

namespace {

struct Hive {
  const char* name;
  HKEY key;
};

const Hive kHives[] = {
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", HKEY_USERS},
    {"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
    {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    {"HKEY_DYN_DATA", HKEY_DYN_DATA},
};

// Only a cast back to the handle the RegKey was made from; it neither opens nor checks.
HKEY H(RegKey key) { return reinterpret_cast<HKEY>(key); }

// True for the seven roots of kHives, which Close must leave open.
bool IsPredefined(RegKey key) {
  for (const Hive& hive : kHives) {
    if (H(key) == hive.key) return true;
  }
  return false;
}

// The key's name as the system knows it (REGISTRY, Machine, Software,
// Wow6432Node and so on), split at its backslashes; empty when it cannot
// say (a predefined root, or no NtQueryKey).
std::vector<std::string> KernelName(HKEY key) {
  using NtQueryKeyFn = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  static const NtQueryKeyFn query = reinterpret_cast<NtQueryKeyFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryKey")));
  std::vector<std::string> parts;
  // NtQueryKey is looked up once; without it no name is given.
  if (query == nullptr) return parts;
  constexpr int kKeyNameInformation = 3;
  std::vector<ULONG> buffer(2048);  // a length, then UTF-16 text
  ULONG got = 0;
  if (query(key, kKeyNameInformation, buffer.data(), static_cast<ULONG>(buffer.size() * sizeof(ULONG)), &got) != 0)
    return parts;
  const ULONG bytes = buffer[0];
  // The first ULONG is the text's byte count; it must be non-zero and fit the remaining 2047
  // ULONGs, at most 8188 bytes.
  if (bytes == 0 || bytes > (buffer.size() - 1) * sizeof(ULONG)) return parts;
  const wchar_t* text = reinterpret_cast<const wchar_t*>(&buffer[1]);
  const int chars = static_cast<int>(bytes / sizeof(wchar_t));
  // The first call measures the ANSI length and the second converts; the text has no terminator,
  // so the character count bounds it.
  int size = WideCharToMultiByte(CP_ACP, 0, text, chars, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return parts;
  std::string name(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, chars, &name[0], size, nullptr, nullptr);
  return SplitAtBackslashes(name);
}

std::vector<std::string> KernelNameOf(HKEY root, const std::string& sub_key, REGSAM view) {
  HKEY key = nullptr;
  // A key that does not open in that view gives an empty name, which OtherViewName treats as
  // unknown.
  if (RegOpenKeyExA(root, sub_key.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return {};
  std::vector<std::string> name = KernelName(key);
  RegCloseKey(key);
  return name;
}

bool SameParts(const std::vector<std::string>& a, size_t a_from, const std::vector<std::string>& b,
               size_t b_from, size_t count) {
  // Callers keep a_from + count and b_from + count within both vectors; parts compare without
  // case.
  for (size_t i = 0; i < count; ++i)
    if (!EqualsNoCase(a[a_from + i], b[b_from + i])) return false;
  return true;
}

}  // namespace

WinRegistrySource::WinRegistrySource() : view_(RegistryViewFlag()) {}

bool WinRegistrySource::OtherViewName(const std::string& display_name, std::string* other) {
  // view_ holds the flag RegistryViewFlag gave at construction; with 0 no other name is given.
  if (view_ == 0) return false;
  const size_t slash = display_name.find('\\');
  if (slash == std::string::npos || slash + 1 >= display_name.size()) return false;  // whole hives
  RegKey root = 0;
  if (!Root(display_name.substr(0, slash), &root)) return false;
  const std::string sub_key = display_name.substr(slash + 1);
  // The same sub-key is opened in both views; a key both views share yields names of equal length
  // and is refused below.
  const std::vector<std::string> native = KernelNameOf(H(root), sub_key, KEY_WOW64_64KEY);
  const std::vector<std::string> wow = KernelNameOf(H(root), sub_key, KEY_WOW64_32KEY);
  if (native.empty() || wow.empty() || wow.size() <= native.size()) return false;  // shared, or unknown
  // The 32-bit view's key is the 64-bit one's name with parts put in at
  // one place (Wow6432Node); the display name gets them at the same place,
  // counted from its end.
  size_t prefix = 0;
  while (prefix < native.size() && EqualsNoCase(native[prefix], wow[prefix])) ++prefix;
  // Example: native REGISTRY, Machine, Software, Foo and 32-bit REGISTRY, Machine, Software,
  // Wow6432Node, Foo give prefix 3, inserted 1 and tail 1.
  const size_t inserted = wow.size() - native.size();
  const size_t tail = native.size() - prefix;
  // The parts after the inserted run must equal the native tail; when the names differ in any
  // other way no name is given.
  if (!SameParts(native, prefix, wow, prefix + inserted, tail)) return false;
  const std::vector<std::string> display = SplitAtBackslashes(display_name);
  // The display name needs at least one part, the hive name, before its tail.
  if (tail + 1 > display.size()) return false;
  std::string name;
  // With display parts HKEY_LOCAL_MACHINE, SOFTWARE, Foo and tail 1, this builds
  // HKEY_LOCAL_MACHINE\SOFTWARE, then \Wow6432Node, then \Foo.
  for (size_t i = 0; i < display.size() - tail; ++i) name += (i ? "\\" : "") + display[i];
  for (size_t i = 0; i < inserted; ++i) name += "\\" + wow[prefix + i];
  for (size_t i = display.size() - tail; i < display.size(); ++i) name += "\\" + display[i];
  // Seen in this source's view, the name must reach that very key.
  const std::vector<std::string> check = KernelNameOf(H(root), name.substr(slash + 1), view_);
  // name.substr(slash + 1) drops the hive part, since the built name begins with the same first
  // part as the display name.
  if (check.size() != wow.size() || !SameParts(check, 0, wow, 0, wow.size())) return false;
  *other = name;
  return true;
}

bool WinRegistrySource::Root(const std::string& hive, RegKey* key) {
  for (const Hive& h : kHives) {
    if (EqualsNoCase(hive, h.name)) {
      *key = h.key == HKEY_CURRENT_USER && current_user_ != 0 ? current_user_ : reinterpret_cast<RegKey>(h.key);
      return true;
    }
  }
  return false;
}

bool WinRegistrySource::Open(RegKey parent, const std::string& sub_key, RegKey* key) {
  HKEY opened = nullptr;
  // Opens read-only in this source's view; *key is left untouched on failure.
  if (RegOpenKeyExA(H(parent), sub_key.c_str(), 0, KEY_READ | view_, &opened) != ERROR_SUCCESS)
    return false;
  *key = reinterpret_cast<RegKey>(opened);
  return true;
}

bool WinRegistrySource::EnumKey(RegKey key, uint32_t index, std::string* name) {
  char buffer[kRegNameBuffer];
  DWORD size = kRegNameBuffer;
  // size carries the buffer length in and the name's length, without terminator, out; a name too
  // long for kRegNameBuffer returns false just as the end of the list does.
  if (RegEnumKeyExA(H(key), index, buffer, &size, nullptr, nullptr, nullptr, nullptr) !=
      ERROR_SUCCESS)
    return false;
  name->assign(buffer, size);
  return true;
}

bool WinRegistrySource::EnumValue(RegKey key, uint32_t index, std::string* name) {
  char buffer[kRegNameBuffer];
  DWORD size = kRegNameBuffer;
  // As in EnumKey; the value's data is not read.
  if (RegEnumValueA(H(key), index, buffer, &size, nullptr, nullptr, nullptr, nullptr) !=
      ERROR_SUCCESS)
    return false;
  name->assign(buffer, size);
  return true;
}

bool WinRegistrySource::QueryString(RegKey key, const std::string& value, std::string* data) {
  DWORD size = 0;
  if (RegQueryValueExA(H(key), value.c_str(), nullptr, nullptr, nullptr, &size) !=
          ERROR_SUCCESS ||
      size == 0)
    return false;
  // One more zero byte than asked for, so the text always ends.
  std::vector<char> buffer(size + 1, 0);
  if (RegQueryValueExA(H(key), value.c_str(), nullptr, nullptr,
                       reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS)
    return false;
  // Assigning from the pointer stops at the first zero byte, so a multi-string gives only its
  // first string.
  data->assign(buffer.data());
  return true;
}

void WinRegistrySource::Close(RegKey key) {
  // Zero, the current_user_ key and predefined roots are never closed, so callers may pass any
  // root.
  if (key != 0 && key != current_user_ && !IsPredefined(key)) RegCloseKey(H(key));
}

uint32_t WinRegistrySource::OpenWritable(RegKey parent, const std::string& sub_key, RegKey* key) {
  HKEY opened = nullptr;
  LONG result = RegOpenKeyExA(H(parent), sub_key.c_str(), 0, KEY_ALL_ACCESS | view_, &opened);
  if (result == ERROR_SUCCESS) *key = reinterpret_cast<RegKey>(opened);
  // Returns the Win32 error code; *key is set only on success.
  return static_cast<uint32_t>(result);
}

uint32_t WinRegistrySource::Create(RegKey parent, const std::string& sub_key, RegKey* key) {
  HKEY created = nullptr;
  // Opens the key when it exists, else creates it, with full access in this source's view.
  LONG result =
      RegCreateKeyExA(H(parent), sub_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view_, nullptr, &created, nullptr);
  if (result == ERROR_SUCCESS) *key = reinterpret_cast<RegKey>(created);
  return static_cast<uint32_t>(result);
}

uint32_t WinRegistrySource::QueryCounts(RegKey key, uint32_t* sub_keys, uint32_t* values) {
  DWORD keys = 0, vals = 0;
  // The counts start at 0 and are copied out whatever the result.
  LONG result = RegQueryInfoKeyA(H(key), nullptr, nullptr, nullptr, &keys, nullptr, nullptr, &vals, nullptr, nullptr,
                                 nullptr, nullptr);
  *sub_keys = keys;
  *values = vals;
  return static_cast<uint32_t>(result);
}

uint32_t WinRegistrySource::QueryValue(RegKey key, const std::string& name, uint32_t* type, std::string* data) {
  DWORD size = 0;
  DWORD kind = 0;
  LONG result = RegQueryValueExA(H(key), name.c_str(), nullptr, &kind, nullptr, &size);
  if (result == ERROR_SUCCESS) {
    // The data is sized to the first call's answer; a zero size passes no buffer, and the resize
    // keeps only the bytes the second call reports.
    data->assign(size, '\0');
    result = RegQueryValueExA(H(key), name.c_str(), nullptr, &kind,
                              size ? reinterpret_cast<BYTE*>(&(*data)[0]) : nullptr, &size);
    data->resize(size);
  }
  *type = kind;
  return static_cast<uint32_t>(result);
}

uint32_t WinRegistrySource::SetValue(RegKey key, const std::string& name, uint32_t type, std::string_view data) {
  // The bytes are stored exactly as given under the given type; string data must carry its own
  // terminator where the type calls for one.
  return static_cast<uint32_t>(RegSetValueExA(H(key), name.c_str(), 0, type,
                                              reinterpret_cast<const BYTE*>(data.data()),
                                              static_cast<DWORD>(data.size())));
}

uint32_t WinRegistrySource::DeleteValue(RegKey key, const std::string& name) {
  return static_cast<uint32_t>(RegDeleteValueA(H(key), name.c_str()));
}

uint32_t WinRegistrySource::DeleteTree(RegKey parent, const std::string& sub_key) {
  // Without a view flag SHDeleteKeyA removes the whole tree; otherwise the view-naming walk below
  // does.
  if (view_ == 0) return static_cast<uint32_t>(SHDeleteKeyA(H(parent), sub_key.c_str()));
  return DeleteTreeInView(parent, sub_key);
}

// SHDeleteKeyA opens the sub-keys it deletes without a view, so a 32-bit
// program's deletion would wander into the 32-bit view; this one names the
// view at every step.
uint32_t WinRegistrySource::DeleteTreeInView(RegKey parent, const std::string& sub_key) {
  using DeleteKeyExFn = LONG(WINAPI*)(HKEY, LPCSTR, REGSAM, DWORD);
  static const DeleteKeyExFn delete_key_ex = reinterpret_cast<DeleteKeyExFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("advapi32.dll"), "RegDeleteKeyExA")));
  // RegDeleteKeyExA is looked up at run time; where the system lacks it the deletion reports
  // ERROR_CALL_NOT_IMPLEMENTED.
  if (delete_key_ex == nullptr) return ERROR_CALL_NOT_IMPLEMENTED;
  HKEY key = nullptr;
  LONG result = RegOpenKeyExA(H(parent), sub_key.c_str(), 0, KEY_ALL_ACCESS | view_, &key);
  if (result != ERROR_SUCCESS) return static_cast<uint32_t>(result);
  // The names first: deleting while enumerating would skip some.
  std::vector<std::string> children;
  for (DWORD index = 0;; ++index) {
    char name[kRegNameBuffer];
    DWORD size = kRegNameBuffer;
    if (RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    children.emplace_back(name, size);
  }
  // Each child's tree goes before its parent; a child already gone (ERROR_FILE_NOT_FOUND) is
  // passed over, and any other error stops the deletion with the key closed.
  for (const std::string& child : children) {
    uint32_t child_result = DeleteTreeInView(reinterpret_cast<RegKey>(key), child);
    if (child_result != ERROR_SUCCESS && child_result != ERROR_FILE_NOT_FOUND) {
      RegCloseKey(key);
      return child_result;
    }
  }
  RegCloseKey(key);
  // The key's own handle is closed before the key is deleted in the named view.
  return static_cast<uint32_t>(delete_key_ex(H(parent), sub_key.c_str(), view_, 0));
}

// Writes the key's changes out; the result is not reported.
void WinRegistrySource::Flush(RegKey key) { RegFlushKey(H(key)); }
