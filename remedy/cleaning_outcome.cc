/*
 * Gives each cleaning outcome the name scripts read, and tells which outcomes leave the item where
 * it was.
 */
#include "remedy/cleaning_outcome.h"

const char* CleaningOutcomeName(CleaningOutcome outcome) {
  switch (outcome) {
    case CleaningOutcome::kRemoved: return "removed";
    case CleaningOutcome::kAtRestart: return "at-restart";
    case CleaningOutcome::kQuarantined: return "quarantined";
    case CleaningOutcome::kRestored: return "restored";
    case CleaningOutcome::kProtected: return "protected";
    case CleaningOutcome::kFailed: return "failed";
    case CleaningOutcome::kWouldRemove: return "would-remove";
    case CleaningOutcome::kWouldQuarantine: return "would-quarantine";
  }
  // This is reached only for a value outside the enumerators, which is reported as failed.
  return "failed";
}

bool LeavesSomething(CleaningOutcome outcome) {
  // The dry-run outcomes return false here, as do removed, quarantined and restored.
  return outcome == CleaningOutcome::kAtRestart || outcome == CleaningOutcome::kProtected ||
         outcome == CleaningOutcome::kFailed;
}
