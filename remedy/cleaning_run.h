// One cleaning run: every finding of a scan through the removal engine or
// the quarantine, as the results page's Delete or Quarantine on all rows,
// with each finding's outcome taken from what the engine did with it. The
// console's cleaning and the offline cleaning are this run.
#ifndef QX_REMEDY_CLEANING_RUN_H_
#define QX_REMEDY_CLEANING_RUN_H_

#include <string>
#include <vector>

#include "remedy/cleaning_outcome.h"
#include "scan/found_item.h"

class Env;
class FindingQuarantine;
class ProtectedPlaces;
class RegistryStore;
class RemedyHost;

// The engines' tools and folders a run cleans with; none is owned.
struct CleaningPlace {
  Env* env = nullptr;
  RegistryStore* registry = nullptr;
  RemedyHost* host = nullptr;
  const ProtectedPlaces* places = nullptr;  // null: nothing is protected
  std::string log_folder;                   // the removal logs', with its trailing separator
  std::string quarantine_folder;            // the quarantine files', with its trailing separator
  FindingQuarantine* quarantine = nullptr;  // null: nothing can be quarantined
};

// The quarantine as a run uses it (the vault's job stands behind it).
class FindingQuarantine {
 public:
  virtual ~FindingQuarantine() = default;
  // "" when the finding can go into a quarantine file; otherwise why not.
  virtual std::string Refusal(const FoundItem& finding) = 0;
  // Moves the findings, each one Refusal took, into place.quarantine_folder,
  // leaving those at place.places where they are: one action per finding,
  // in the order given.
  virtual std::vector<CleaningAction> Quarantine(const CleaningPlace& place,
                                                 const std::vector<const FoundItem*>& findings) = 0;
};

enum class CleaningMode { kRemove, kQuarantine };

// Acts on every finding: one action each, in the order of found. With
// dry_run nothing changes and each says what would become of it. False with
// *error when nothing could be done at all (no removal log can be made, no
// quarantine folder): then nothing changed.
bool RunCleaning(const CleaningPlace& place, CleaningMode mode, const FoundList& found, bool dry_run,
                 std::vector<CleaningAction>* actions, std::string* error);

#endif  // QX_REMEDY_CLEANING_RUN_H_
