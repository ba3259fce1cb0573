// Removal and quarantine on a Windows volume that is not running: the
// findings of each profile's scan through the program's own removal and
// quarantine engines, over the volume's files and hives, with what became of
// each finding.
#ifndef QX_TOOLS_QUELLIX_SCAN_OFFLINE_CLEAN_H_
#define QX_TOOLS_QUELLIX_SCAN_OFFLINE_CLEAN_H_

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/json.h"
#include "remedy/protected_places.h"
#include "scan/found_item.h"

class OfflineRegistryStore;
class OfflineRemedyHost;
class OfflineVolume;
class PathVariableTable;
class RecordingEnv;

struct OfflineCleaningOptions {
  enum Mode { kNone, kRemove, kQuarantine };
  Mode mode = kNone;
  std::string quarantine_dir;  // a host folder; empty: the program's own on the volume
};

// Takes --remove, --quarantine and --quarantine-dir DIR out of the arguments
// when --offline is among them, leaving the rest for the scan's parser.
// False with *error for bad usage (both, a DIR missing, --quarantine-dir
// without a cleaning); nothing is taken without --offline.
bool TakeOfflineCleaningOptions(int* argc, char** argv, OfflineCleaningOptions* options,
                                std::string* error);

// What became of one finding: "removed", "quarantined", "protected" or
// "failed", with why for the last two.
struct OfflineAction {
  std::string outcome;
  std::string why;
};

class OfflineCleaner {
 public:
  // Warnings go to err, one line each.
  OfflineCleaner(const OfflineCleaningOptions& options, OfflineVolume* volume, std::FILE* err);
  ~OfflineCleaner();

  // Keeps one profile's findings (profile -1: the machine alone) with the
  // places protected under its path variables. The first pass also finds
  // where the quarantine, the removal log and the hive copies go:
  // --quarantine-dir when given (false with *error when it is no folder),
  // else the program's folder under Program Files when it is installed on
  // the volume.
  bool AddPass(int profile, const std::string& user, const FoundList& found,
               const PathVariableTable& folders, std::string* error);

  // Cleans each pass's findings in its order, then writes the changed
  // hives. False with *error when nothing could be done (no place for the
  // quarantine and the log, no removal log).
  bool Run(std::string* error);

  // The actions as text: per pass "user: NAME" (for a profile), "actions: N"
  // and a line "outcome TAB type TAB path [TAB why]" per finding.
  void Print(std::FILE* out) const;
  // The "users" array of the JSON output, each pass's findings with
  // "outcome" (and "why") in each finding.
  JsonValue AnnotatedUsers(const JsonValue& users) const;
  // Whether something found was left where it was.
  bool AnythingLeft() const;
  bool AnythingFound() const;

 private:
  struct Pass {
    int profile = -1;
    std::string user;
    FoundList found;  // without threats: those belong to the pass's database
    std::unique_ptr<ProtectedPlaces> places;
    std::vector<OfflineAction> actions;
  };
  JsonValue AnnotatedFindings(size_t pass, const JsonValue& findings) const;
  bool FindPlaces(const PathVariableTable& folders, std::string* error);
  // False with *error when the pass could not be cleaned at all.
  bool Clean(size_t index, OfflineRegistryStore* store, RecordingEnv* env, OfflineRemedyHost* host,
             std::string* error);
  // What became of each finding of the pass, once the hives are written.
  void Judge(size_t index, OfflineRegistryStore* store, RecordingEnv* env, OfflineRemedyHost* host);

  OfflineCleaningOptions options_;
  OfflineVolume* volume_;
  std::FILE* err_;
  std::string program_folder_;    // as a Windows path; empty when not installed
  std::string program_host_;      // the program's folder as a host path; empty when not installed
  std::string quarantine_folder_; // host folder with its trailing "/"
  std::string log_folder_;        // host folder with its trailing "/"
  std::string copy_folder_;       // host folder for the hive copies
  std::vector<Pass> passes_;
};

#endif  // QX_TOOLS_QUELLIX_SCAN_OFFLINE_CLEAN_H_
