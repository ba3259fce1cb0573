// The folder variables of stored item paths ("%WinDir%", "%Common AppData%"):
// the table of what each stands for on this machine, and the expansion rule.
#ifndef QX_DB_PATH_VARIABLES_H_
#define QX_DB_PATH_VARIABLES_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The longest path an expansion writes: the longest path Windows can name.
// Occurrences of a variable past it stay unexpanded, so that no stored path
// grows by more than this, whatever the folders are.
inline constexpr size_t kMaxExpandedPath = 32767;

// The 33 slots, in the order they are filled.
enum PathSlot {
  kSlotCommonAdminTools = 0,
  kSlotCommonAppData,
  kSlotCommonDesktop,
  kSlotCommonDocuments,
  kSlotCommonFavorites,
  kSlotCommonPrograms,
  kSlotCommonStartMenu,
  kSlotCommonStartup,
  kSlotCommonTemplates,
  kSlotCommonPersonal,  // no source: always empty
  kSlotAdminTools,
  kSlotAppData,
  kSlotCookies,
  kSlotDesktop,
  kSlotFavorites,
  kSlotFonts,
  kSlotHistory,
  kSlotLocalAppData,
  kSlotLocalSettings,
  kSlotMyPictures,
  kSlotNetHood,
  kSlotPersonal,
  kSlotPrintHood,  // no source: always empty
  kSlotPrograms,
  kSlotRecent,
  kSlotSendTo,
  kSlotStartMenu,
  kSlotStartup,
  kSlotTemplates,
  kSlotCommonFiles,
  kSlotProgramFiles,
  kSlotWindows,
  kSlotSystem,
  kPathSlotCount  // 33
};

enum RegistryRoot { kLocalMachine, kCurrentUser };

// Where the slots come from: a string value of a registry key, and the
// Windows and system folders.
class FolderSource {
 public:
  virtual ~FolderSource() = default;
  // The value's bytes up to the first zero byte, type ignored and not
  // environment-expanded. False when the key or the value is missing.
  virtual bool ReadString(RegistryRoot root, const std::string& key, const std::string& value,
                          std::string* out) = 0;
  virtual std::string WindowsFolder() = 0;
  virtual std::string SystemFolder() = 0;
};

// The platform's source: the registry and the system folders on Windows;
// natively an empty FolderMap.
std::unique_ptr<FolderSource> NewPlatformFolderSource();

// A source answering from folders set by variable name, for platforms without
// a registry and for tests: Set("WinDir", "C:\\Windows") makes the Windows
// folder C:\Windows, Set("AppData", ...) the HKCU Shell Folders value AppData.
class FolderMap : public FolderSource {
 public:
  // name: a variable name without percent signs, any letter case
  // ("WinDir", "Common AppData"). False for an unknown name.
  bool Set(std::string_view name, const std::string& folder);
  // "NAME=PATH"; false (with a reason) when malformed or NAME is unknown.
  bool SetPair(std::string_view pair, std::string* error);

  bool ReadString(RegistryRoot root, const std::string& key, const std::string& value,
                  std::string* out) override;
  std::string WindowsFolder() override;
  std::string SystemFolder() override;

 private:
  // The variable (its place in the trial order) that begins path when no
  // other percent sign follows it, else -1.
  static int LeadingVariable(const unsigned char* table, std::string_view path);

  std::string slots_[kPathSlotCount];
  bool set_[kPathSlotCount] = {};
};

// Slot of a variable name without percent signs, any letter case; -1 when
// unknown.
int PathSlotOfVariable(std::string_view name);

class PathVariableTable {
 public:
  PathVariableTable();

  // Fills every slot from the source, in slot order; what the source lacks
  // stays empty.
  void Fill(FolderSource* source);

  const std::string& Slot(PathSlot slot) const { return slots_[slot]; }
  void SetSlot(PathSlot slot, std::string folder);
  // By variable name without percent signs ("WinDir"); false when unknown.
  bool SetSlotByVariable(std::string_view name, std::string folder);
  void ClearSlots();

  // Upper-cases the path, then, when its second character is a group letter,
  // replaces every occurrence of the group's first variable that occurs by its
  // upper-case folder (an empty slot removes the variable), in one pass and
  // up to kMaxExpandedPath bytes of result. Returns whether a replacement was
  // made.
  bool Expand(std::string* path) const;

  // A path's expansion as two pieces, head as it stands and then tail
  // upper-cased, so that a loader can size it and write it straight to its
  // place. The usual stored paths (one variable at the start, or none at
  // all) are planned without a copy; any other is expanded in *scratch,
  // which head then views.
  struct Expansion {
    static constexpr uint8_t kGeneral = 0xFF;
    std::string_view head;
    std::string_view tail;  // upper-cased as written
    // The plan's kind in a byte: 0 no variable, kGeneral the general case,
    // otherwise which variable begins the path.
    uint8_t shape = 0;
    size_t size() const { return head.size() + tail.size(); }
  };
  Expansion PlanExpansion(std::string_view path, std::string* scratch) const;
  // The plan again from its shape, without looking at the path (a loader
  // that plans every path twice keeps the shapes of the first time).
  Expansion ExpansionOfShape(std::string_view path, uint8_t shape, std::string* scratch) const;
  // Writes the plan's size() bytes to out: the same text as Expand.
  static void WriteExpansion(const Expansion& plan, char* out);

 private:
  // The variable (its place in the trial order) that begins path when no
  // other percent sign follows it, else -1.
  static int LeadingVariable(const unsigned char* table, std::string_view path);

  std::string slots_[kPathSlotCount];
  std::string upper_[kPathSlotCount];  // upper-cased slots, for Expand
};

#endif  // QX_DB_PATH_VARIABLES_H_
