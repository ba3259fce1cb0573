// The cleaning of a Windows volume that is not running: each profile's
// findings through one cleaning run over the volume's files and hives, the
// changed hives written once at the end, and what became of each finding as
// the engines and the writing of its hive tell it.
#ifndef QX_REMEDY_POSIX_OFFLINE_CLEANING_H_
#define QX_REMEDY_POSIX_OFFLINE_CLEANING_H_

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "remedy/cleaning_run.h"
#include "remedy/protected_places.h"
#include "scan/found_item.h"

class OfflineRegistryStore;
class OfflineVolume;
class PathVariableTable;
class RemedyHost;

struct OfflineCleaningOptions {
  enum Mode { kNone, kRemove, kQuarantine };
  Mode mode = kNone;
  std::string quarantine_dir;  // a host folder; empty: the program's own on the volume
  bool dry_run = false;        // each finding only says what would become of it
};

class OfflineCleaner {
 public:
  // One profile's findings and what became of each.
  struct Pass {
    int profile = -1;  // the volume's profile index; -1: the machine alone
    std::string user;
    FoundList found;  // without threats: those belong to the pass's database
    std::unique_ptr<ProtectedPlaces> places;
    std::vector<CleaningAction> actions;  // one per finding once Run is done
  };

  // quarantine: the vault's (not owned; only --quarantine needs it).
  // Warnings go to err, one line each (none when err is null).
  OfflineCleaner(const OfflineCleaningOptions& options, OfflineVolume* volume, FindingQuarantine* quarantine,
                 std::FILE* err);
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
  // hives; a finding whose hive was not written is failed with the reason.
  // False with *error when nothing could be done (no place for the
  // quarantine and the log, no removal log). A dry run changes nothing on
  // the volume nor beside it.
  bool Run(std::string* error);

  const std::vector<Pass>& passes() const { return passes_; }
  // Whether something found was left where it was.
  bool AnythingLeft() const;
  bool AnythingFound() const;

 private:
  bool FindPlaces(const PathVariableTable& folders, std::string* error);
  // The place the pass is cleaned in; the store shows the pass's profile.
  CleaningPlace PlaceOf(size_t index, OfflineRegistryStore* store, RemedyHost* host);
  // A registry finding done in memory whose hive was not written is failed.
  void CheckWritten(size_t index, OfflineRegistryStore* store);

  OfflineCleaningOptions options_;
  OfflineVolume* volume_;
  FindingQuarantine* quarantine_;
  std::FILE* err_;
  std::string program_folder_;    // as a Windows path; empty when not installed
  std::string program_host_;      // the program's folder as a host path; empty when not installed
  std::string quarantine_folder_; // host folder with its trailing "/"
  std::string log_folder_;        // host folder with its trailing "/"
  std::string copy_folder_;       // host folder for the hive copies
  std::vector<Pass> passes_;
};

#endif  // QX_REMEDY_POSIX_OFFLINE_CLEANING_H_
