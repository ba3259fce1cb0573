#include "db/path_variables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/find_byte.h"
#include "base/text.h"

namespace {

enum SourceKind { kNone, kRegistry, kWindowsFolder, kSystemFolder };

struct SlotSource {
  SourceKind kind;
  RegistryRoot root;
  const char* key;
  const char* value;
};

const char kMachineShellFolders[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kUserShellFolders[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kCurrentVersion[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// Indexed by PathSlot.
const SlotSource kSlotSources[kPathSlotCount] = {
    {kRegistry, kLocalMachine, kMachineShellFolders, "Common Administrative Tools"},
    {kRegistry, kLocalMachine, kMachineShellFolders, "Common AppData"},
    {kRegistry, kLocalMachine, kMachineShellFolders, "Common Desktop"},
    {kRegistry, kLocalMachine, kMachineShellFolders, "Common Documents"},
    {kRegistry, kLocalMachine, kMachineShellFolders, "Common Favorites"},
    {kRegistry, kLocalMachine, kMachineShellFolders, "Common Programs"},
    {kRegistry, kLocalMachine, kMachineShellFolders, "Common Start Menu"},
    {kRegistry, kLocalMachine, kMachineShellFolders, "Common Startup"},
    {kRegistry, kLocalMachine, kMachineShellFolders, "Common Templates"},
    {kNone, kLocalMachine, nullptr, nullptr},  // common personal
    {kRegistry, kCurrentUser, kUserShellFolders, "Administrative Tools"},
    {kRegistry, kCurrentUser, kUserShellFolders, "AppData"},
    {kRegistry, kCurrentUser, kUserShellFolders, "Cookies"},
    {kRegistry, kCurrentUser, kUserShellFolders, "Desktop"},
    {kRegistry, kCurrentUser, kUserShellFolders, "Favorites"},
    {kRegistry, kCurrentUser, kUserShellFolders, "Fonts"},
    {kRegistry, kCurrentUser, kUserShellFolders, "History"},
    {kRegistry, kCurrentUser, kUserShellFolders, "Local AppData"},
    {kRegistry, kCurrentUser, kUserShellFolders, "Local Settings"},
    {kRegistry, kCurrentUser, kUserShellFolders, "My Pictures"},
    {kRegistry, kCurrentUser, kUserShellFolders, "NetHood"},
    {kRegistry, kCurrentUser, kUserShellFolders, "Personal"},
    {kNone, kCurrentUser, nullptr, nullptr},  // print neighbourhood
    {kRegistry, kCurrentUser, kUserShellFolders, "Programs"},
    {kRegistry, kCurrentUser, kUserShellFolders, "Recent"},
    {kRegistry, kCurrentUser, kUserShellFolders, "SendTo"},
    {kRegistry, kCurrentUser, kUserShellFolders, "Start Menu"},
    {kRegistry, kCurrentUser, kUserShellFolders, "Startup"},
    {kRegistry, kCurrentUser, kUserShellFolders, "Templates"},
    {kRegistry, kLocalMachine, kCurrentVersion, "CommonFilesDir"},
    {kRegistry, kLocalMachine, kCurrentVersion, "ProgramFilesDir"},
    {kWindowsFolder, kLocalMachine, nullptr, nullptr},
    {kSystemFolder, kLocalMachine, nullptr, nullptr},
};

struct Variable {
  const char* name;  // with its percent signs
  PathSlot slot;
};

// Grouped by the letter after the percent sign; within a group, trial order.
const Variable kVariables[] = {
    {"%Administrative Tools%", kSlotAdminTools},
    {"%AppData%", kSlotAppData},
    {"%CommonFilesDir%", kSlotCommonFiles},
    {"%Common Administrative Tools%", kSlotCommonAdminTools},
    {"%Common AppData%", kSlotCommonAppData},
    {"%Common Desktop%", kSlotCommonDesktop},
    {"%Common Documents%", kSlotCommonDocuments},
    {"%Common Favorites%", kSlotCommonFavorites},
    {"%Common Programs%", kSlotCommonPrograms},
    {"%Common Start Menu%", kSlotCommonStartMenu},
    {"%Common Startup%", kSlotCommonStartup},
    {"%Common Templates%", kSlotCommonTemplates},
    {"%Common Personal%", kSlotCommonPersonal},
    {"%Cookies%", kSlotCookies},
    {"%CommonFiles%", kSlotCommonFiles},
    {"%Desktop%", kSlotDesktop},
    {"%Favorites%", kSlotFavorites},
    {"%Fonts%", kSlotFonts},
    {"%History%", kSlotHistory},
    {"%Local AppData%", kSlotLocalAppData},
    {"%Local Settings%", kSlotLocalSettings},
    {"%MyPictures%", kSlotMyPictures},
    {"%NetHood%", kSlotNetHood},
    {"%PFDir%", kSlotProgramFiles},
    {"%ProgramFiles%", kSlotProgramFiles},
    {"%Personal%", kSlotPersonal},
    {"%Print Hood%", kSlotPrintHood},
    {"%Programs%", kSlotPrograms},
    {"%ProgramFilesDir%", kSlotProgramFiles},
    {"%Recent%", kSlotRecent},
    {"%SysDir%", kSlotSystem},
    {"%SystemDir%", kSlotSystem},
    {"%SendTo%", kSlotSendTo},
    {"%Start Menu%", kSlotStartMenu},
    {"%Startup%", kSlotStartup},
    {"%Templates%", kSlotTemplates},
    {"%WinDir%", kSlotWindows},
    {"%WindowsDir%", kSlotWindows},
};
constexpr size_t kVariableCount = sizeof(kVariables) / sizeof(kVariables[0]);

// The variable names upper-cased once, and for each byte the range of
// kVariables whose group it is the letter of (empty for other bytes).
struct UpperVariables {
  std::string names[kVariableCount];
  uint8_t begin[256] = {};
  uint8_t end[256] = {};
  UpperVariables() {
    for (size_t i = 0; i < kVariableCount; ++i) {
      names[i] = UpperCase(kVariables[i].name);
      const unsigned char letter = static_cast<unsigned char>(names[i][1]);
      if (begin[letter] == end[letter]) begin[letter] = static_cast<uint8_t>(i);
      end[letter] = static_cast<uint8_t>(i + 1);
    }
  }
};

const UpperVariables& Upper() {
  static const UpperVariables upper;
  return upper;
}

// Replaces, in one pass over the upper-cased path, every non-overlapping
// occurrence (left to right) of the first variable of the group [begin, end)
// that occurs in it by that variable's folder. Returns whether one did. A
// path made of nothing but variables costs no more than any other path of its
// size: the occurrences are found in one scan and the text is written once.
// Past kMaxExpandedPath bytes of output the remaining occurrences stay as
// they are, so a long folder cannot multiply a long path.
bool ReplaceFirstOfGroup(std::string* path, size_t begin, size_t end, const std::string* folders) {
  const UpperVariables& vars = Upper();
  const std::string& text = *path;
  // Which variables of the group occur anywhere. No name holds a percent
  // sign inside, so one that starts at a percent sign ends at the next:
  // only the names of exactly that length can be there, and the bytes
  // compared never run past it. A group has at most 13 names.
  uint32_t present = 0;
  size_t at = text.find('%');
  while (at != std::string::npos && !(present & 1u)) {  // the first in trial order wins outright
    const size_t next = text.find('%', at + 1);
    if (next == std::string::npos) break;
    const size_t length = next - at + 1;
    for (size_t i = begin; i < end; ++i)
      if (vars.names[i].size() == length && text.compare(at, length, vars.names[i]) == 0)
        present |= 1u << (i - begin);
    at = next;
  }
  if (present == 0) return false;
  size_t chosen = begin;
  while (!(present & (1u << (chosen - begin)))) ++chosen;
  const std::string& name = vars.names[chosen];
  const std::string& folder = folders[kVariables[chosen].slot];
  std::string out;
  out.reserve(std::min(text.size() + folder.size(), kMaxExpandedPath));
  size_t from = 0;
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, from)) {
    if (out.size() + (at - from) + folder.size() > kMaxExpandedPath) break;
    out.append(text, from, at - from);
    out.append(folder);
    from = at + name.size();
  }
  out.append(text, from, std::string::npos);
  path->swap(out);
  return true;
}

// Whether looking for the byte '%' finds every byte that upper-cases to a
// percent sign (true of every code page; checked once rather than assumed).
bool PercentComesOnlyFromPercent(const unsigned char* table) {
  for (int c = 0; c < 256; ++c)
    if ((table[c] == '%') != (c == '%')) return false;
  return true;
}

// Whether the table upper-cases the ASCII half as plain ASCII does (a to z
// only), so that a loader may upper-case several ASCII bytes at once.
bool AsciiUpperIsPlain(const unsigned char* table) {
  for (int c = 0; c < 0x80; ++c)
    if (table[c] != (c >= 'a' && c <= 'z' ? c - 0x20 : c)) return false;
  return true;
}

// Whether a byte at or after start is a percent sign once upper-cased. The
// loader asks this of a million paths: a byte search where it gives the same.
bool HasUpperPercent(const unsigned char* table, std::string_view text, size_t start) {
  if (start >= text.size()) return false;
  static const bool percent_only_from_percent = PercentComesOnlyFromPercent(table);
  if (percent_only_from_percent)
    return FindByte(text.data() + start, text.size() - start, '%') != nullptr;
  for (size_t i = start; i < text.size(); ++i)
    if (table[static_cast<unsigned char>(text[i])] == '%') return true;
  return false;
}

// Whether text begins with the upper-case name once upper-cased byte by byte.
bool StartsWithUpper(const unsigned char* table, std::string_view text, const std::string& name) {
  if (text.size() < name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (table[static_cast<unsigned char>(text[i])] != static_cast<unsigned char>(name[i]))
      return false;
  return true;
}

}  // namespace

int PathSlotOfVariable(std::string_view name) {
  for (const Variable& v : kVariables) {
    std::string_view bare(v.name + 1, std::char_traits<char>::length(v.name) - 2);
    if (EqualsNoCase(bare, name)) return v.slot;
  }
  return -1;
}

bool FolderMap::Set(std::string_view name, const std::string& folder) {
  int slot = PathSlotOfVariable(name);
  if (slot < 0) return false;
  slots_[slot] = folder;
  set_[slot] = true;
  return true;
}

bool FolderMap::SetPair(std::string_view pair, std::string* error) {
  size_t eq = pair.find('=');
  if (eq == std::string_view::npos || eq == 0) {
    *error = "expected NAME=PATH, got \"" + std::string(pair) + "\"";
    return false;
  }
  std::string_view name = pair.substr(0, eq);
  if (!Set(name, std::string(pair.substr(eq + 1)))) {
    *error = "unknown folder variable \"" + std::string(name) + "\"";
    return false;
  }
  return true;
}

bool FolderMap::ReadString(RegistryRoot root, const std::string& key, const std::string& value,
                           std::string* out) {
  for (int i = 0; i < kPathSlotCount; ++i) {
    const SlotSource& s = kSlotSources[i];
    if (s.kind != kRegistry || s.root != root || !set_[i]) continue;
    if (EqualsNoCase(s.key, key) && EqualsNoCase(s.value, value)) {
      *out = slots_[i];
      return true;
    }
  }
  return false;
}

std::string FolderMap::WindowsFolder() { return slots_[kSlotWindows]; }
std::string FolderMap::SystemFolder() { return slots_[kSlotSystem]; }

PathVariableTable::PathVariableTable() = default;

void PathVariableTable::Fill(FolderSource* source) {
  for (int i = 0; i < kPathSlotCount; ++i) {
    const SlotSource& s = kSlotSources[i];
    std::string folder;
    switch (s.kind) {
      case kRegistry:
        if (!source->ReadString(s.root, s.key, s.value, &folder)) folder.clear();
        break;
      case kWindowsFolder:
        folder = source->WindowsFolder();
        break;
      case kSystemFolder:
        folder = source->SystemFolder();
        break;
      case kNone:
        break;
    }
    SetSlot(static_cast<PathSlot>(i), std::move(folder));
  }
}

void PathVariableTable::SetSlot(PathSlot slot, std::string folder) {
  upper_[slot] = UpperCase(folder);
  slots_[slot] = std::move(folder);
}

bool PathVariableTable::SetSlotByVariable(std::string_view name, std::string folder) {
  int slot = PathSlotOfVariable(name);
  if (slot < 0) return false;
  SetSlot(static_cast<PathSlot>(slot), std::move(folder));
  return true;
}

void PathVariableTable::ClearSlots() {
  for (int i = 0; i < kPathSlotCount; ++i) SetSlot(static_cast<PathSlot>(i), std::string());
}

bool PathVariableTable::Expand(std::string* path) const {
  const UpperVariables& vars = Upper();
  const unsigned char* table = SingleByteUpperTable();
  if (!table || path->size() < 2) {
    // Double-byte code page: the whole text is upper-cased as one, first.
    UpperCaseInPlace(path);
    if (path->size() < 2) return false;
    const unsigned char letter = static_cast<unsigned char>((*path)[1]);
    return ReplaceFirstOfGroup(path, vars.begin[letter], vars.end[letter], upper_);
  }
  const int leading = LeadingVariable(table, *path);
  if (leading >= 0) {
    // Its bytes, which the folder is about to overwrite, are not upper-cased.
    const size_t name_size = vars.names[leading].size();
    UpperCaseBuffer(&(*path)[0] + name_size, path->size() - name_size);
    path->replace(0, name_size, upper_[kVariables[leading].slot]);
    return true;
  }
  UpperCaseInPlace(path);
  const unsigned char letter = table[static_cast<unsigned char>((*path)[1])];
  return ReplaceFirstOfGroup(path, vars.begin[letter], vars.end[letter], upper_);
}

// Byte by byte upper-casing: the usual stored path begins with its one
// variable. When no other percent sign follows that variable, no other
// occurrence of any variable can exist, so the first of the group that
// begins the path (in trial order) is the one replaced.
int PathVariableTable::LeadingVariable(const unsigned char* table, std::string_view path) {
  if (path.size() < 2 || table[static_cast<unsigned char>(path[0])] != '%') return -1;
  const UpperVariables& vars = Upper();
  const unsigned char letter = table[static_cast<unsigned char>(path[1])];
  for (size_t i = vars.begin[letter]; i < vars.end[letter]; ++i) {
    const std::string& name = vars.names[i];
    if (!StartsWithUpper(table, path, name)) continue;
    if (HasUpperPercent(table, path, name.size())) return -1;
    return static_cast<int>(i);
  }
  return -1;
}

PathVariableTable::Expansion PathVariableTable::PlanExpansion(std::string_view path,
                                                              std::string* scratch) const {
  if (const unsigned char* table = SingleByteUpperTable()) {
    const int leading = LeadingVariable(table, path);
    if (leading >= 0) return ExpansionOfShape(path, static_cast<uint8_t>(leading + 1), scratch);
    if (!HasUpperPercent(table, path, 0)) return ExpansionOfShape(path, 0, scratch);
  }
  return ExpansionOfShape(path, Expansion::kGeneral, scratch);
}

PathVariableTable::Expansion PathVariableTable::ExpansionOfShape(std::string_view path,
                                                                 uint8_t shape,
                                                                 std::string* scratch) const {
  static_assert(kVariableCount < Expansion::kGeneral, "a shape names a variable in a byte");
  if (shape == 0) return Expansion{std::string_view(), path, shape};  // upper-cased only
  if (shape != Expansion::kGeneral) {
    const size_t i = shape - 1u;
    return Expansion{upper_[kVariables[i].slot], path.substr(Upper().names[i].size()), shape};
  }
  scratch->assign(path.data(), path.size());
  Expand(scratch);
  return Expansion{*scratch, std::string_view(), shape};
}

void PathVariableTable::WriteExpansion(const Expansion& plan, char* out) {
  if (!plan.head.empty()) memcpy(out, plan.head.data(), plan.head.size());
  out += plan.head.size();
  if (plan.tail.empty()) return;
  // A tail is only planned where upper-casing goes byte by byte.
  const unsigned char* table = SingleByteUpperTable();
  static const bool ascii_plain = AsciiUpperIsPlain(table);
  const char* in = plan.tail.data();
  const size_t n = plan.tail.size();
  size_t i = 0;
  if (ascii_plain) {
    // Four bytes at a time while they are all ASCII: a to z less 0x20.
    for (; i + 4 <= n; i += 4) {
      uint32_t w;
      memcpy(&w, in + i, 4);
      if (w & 0x80808080u) break;
      const uint32_t from_a = w + 0x1F1F1F1Fu;  // high bit: the byte is 'a' or above
      const uint32_t past_z = w + 0x05050505u;  // high bit: the byte is above 'z'
      w -= ((from_a ^ past_z) & 0x80808080u) >> 2;
      memcpy(out + i, &w, 4);
    }
  }
  for (; i < n; ++i) out[i] = static_cast<char>(table[static_cast<unsigned char>(in[i])]);
}
