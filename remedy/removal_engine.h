// The Delete command of the results page: removes the checked findings in
// row order, each by its kind, logging each one first.
#ifndef QX_REMEDY_REMOVAL_ENGINE_H_
#define QX_REMEDY_REMOVAL_ENGINE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scan/found_item.h"
#include "scan/registry_name.h"

class Env;
class ProtectedPlaces;
class RegistryStore;
class RemedyHost;

// One row of the results list: the finding it stands for and its check box.
struct RemovalRow {
  const FoundItem* finding = nullptr;
  bool checked = false;
};

// What became of one finding the Delete command took.
enum class RemovalResult {
  kRemoved,    // gone now (a process: ended)
  kAtRestart,  // held now; recorded for deletion at the next start of Windows
  kProtected,  // left in place because the system or this program needs it
  kFailed,     // still there, and not recorded for the next start
};

struct RemovalRowResult {
  size_t row = 0;
  RemovalResult result = RemovalResult::kRemoved;
  // Why it is not gone (the system's text where it gave one); "" when it is.
  std::string why;
};

struct RemovalOutcome {
  // False when the removal log could not be created: then nothing was
  // removed, nothing was shown, and every row stays.
  bool ran = false;
  // The rows to take out of the list (the checked ones but those left in
  // place), ascending.
  std::vector<size_t> rows_to_remove;
  // The findings left in place because the system or this program needs
  // them, each as "path (why)"; the user is told of them in one message.
  std::vector<std::string> left_in_place;
  // The result to show: 141 nothing checked, 146 all deleted, 147 some file
  // left for the next start; 0 when the command did not run.
  int message_id = 0;
  // One for each checked row, in row order: what became of its finding.
  std::vector<RemovalRowResult> results;
};

class RemovalEngine {
 public:
  // Files through env, keys and values through registry, the rest through
  // host; none is owned.
  RemovalEngine(Env* env, RegistryStore* registry, RemedyHost* host)
      : env_(env), registry_(registry), host_(host) {}

  // From now on the findings at these places are left where they are (not
  // owned; null: none are).
  void SetProtectedPlaces(const ProtectedPlaces* places) { protected_ = places; }

  // Runs one Delete command: opens a removal log in log_folder (with its
  // trailing "\"), then for each checked row writes its log line and removes
  // the finding. The result message is the caller's to show.
  RemovalOutcome DeleteChecked(const std::vector<RemovalRow>& rows, const std::string& log_folder);

  // The single removals, one per kind; each ignores what the system refuses
  // except where the Delete command says otherwise. The file-like ones
  // return whether the item is gone now (otherwise it is recorded for
  // deletion at the next start of Windows).
  // Ends the processes whose executable is image_path (compared without
  // regard to case), never this program; nothing without an image path.
  void EndProcess(const std::string& image_path);
  bool DeleteModule(const std::string& path);
  void DeleteValue(const RegistryValueName& value);
  void DeleteKey(const std::string& path);
  bool DeleteFileOrSchedule(const std::string& path, bool test_existence_first);
  void DeleteFolder(const std::string& path);

 private:
  Env* env_;
  RegistryStore* registry_;
  RemedyHost* host_;
  // The file-like removals with what became of the file; *why says why it
  // is not gone.
  RemovalResult RemoveModule(const std::string& path, std::string* why);
  RemovalResult RemoveFileOrSchedule(const std::string& path, bool test_existence_first, std::string* why);
  // A folder tree with what became of it; one whose state cannot be looked
  // at is failed with the system's reason.
  RemovalResult RemoveFolderTree(const std::string& path, std::string* why);
  // What the store's answer to a registry item's deletion means: gone, or
  // left with *why.
  RemovalResult Gone(uint32_t error, std::string* why);
  // EndProcess with what became of the processes of the image.
  RemovalResult EndProcessImage(const std::string& image_path, std::string* why);

  const ProtectedPlaces* protected_ = nullptr;
};

#endif  // QX_REMEDY_REMOVAL_ENGINE_H_
