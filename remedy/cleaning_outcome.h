// What became of one finding, or one quarantined item, after a cleaning: the
// one outcome type of the console's cleaning, the offline cleaning and the
// restore, with the names scripts read.
#ifndef QX_REMEDY_CLEANING_OUTCOME_H_
#define QX_REMEDY_CLEANING_OUTCOME_H_

#include <string>

enum class CleaningOutcome {
  kRemoved,          // gone (a process: ended)
  kAtRestart,        // held now; recorded for deletion at the next start of Windows
  kQuarantined,      // in a quarantine file, and gone from its place
  kRestored,         // back at its place from the quarantine
  kProtected,        // left in place because the system or this program needs it
  kFailed,           // still where it was (or still in the quarantine)
  kWouldRemove,      // a dry run: would go through the removal
  kWouldQuarantine,  // a dry run: would go into the quarantine
};

struct CleaningAction {
  CleaningOutcome outcome = CleaningOutcome::kFailed;
  std::string why;  // for kProtected and kFailed: the reason, as the engine gave it
};

// "removed", "at-restart", "quarantined", "restored", "protected", "failed",
// "would-remove", "would-quarantine".
const char* CleaningOutcomeName(CleaningOutcome outcome);

// Whether the outcome leaves something where it was, for now or for good.
bool LeavesSomething(CleaningOutcome outcome);

#endif  // QX_REMEDY_CLEANING_OUTCOME_H_
