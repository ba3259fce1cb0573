/*
 * Carries out one cleaning of a scan's findings, either through RemovalEngine or through a
 * FindingQuarantine, and fills one CleaningAction per finding in the order of found. RunCleaning
 * picks the path. On a dry run nothing is handed on, and each finding is judged here against the
 * protected places, with a quarantine refusal checked first. Remove turns the findings into
 * checked engine rows and maps the per-row results back. Quarantine sends the findings Refusal
 * accepts as one batch and maps the answers back by row index. Whenever false is returned, actions
 * is empty.
 */
#include "remedy/cleaning_run.h"

#include "base/env.h"
#include "db/item_kind.h"
#include "remedy/protected_places.h"
#include "remedy/removal_engine.h"

namespace {

// Why a finding stays, as the engines judge it; "" when it may go.
std::string ProtectedReason(const CleaningPlace& place, const FoundItem& finding) {
  // Without protected places nothing is kept back, so the empty reason lets every finding go.
  if (place.places == nullptr) return std::string();
  // A process finding is judged by its image_path, and every other kind by its own path.
  return place.places->ReasonFor(finding.kind, finding.kind == kKindProcess ? finding.image_path : finding.path);
}

// The four engine results map one to one; the final return covers a value outside them, such as an
// integer cast to the enum.
CleaningOutcome OutcomeOf(RemovalResult result) {
  switch (result) {
    case RemovalResult::kRemoved: return CleaningOutcome::kRemoved;
    case RemovalResult::kAtRestart: return CleaningOutcome::kAtRestart;
    case RemovalResult::kProtected: return CleaningOutcome::kProtected;
    case RemovalResult::kFailed: return CleaningOutcome::kFailed;
  }
  return CleaningOutcome::kFailed;
}

bool Remove(const CleaningPlace& place, const FoundList& found, std::vector<CleaningAction>* actions,
            std::string* error) {
  // Every finding is a checked row, in the order found, as on the page.
  std::vector<RemovalRow> rows(found.size());
  for (size_t i = 0; i < found.size(); ++i) rows[i] = {&found[i], true};
  RemovalEngine engine(place.env, place.registry, place.host);
  engine.SetProtectedPlaces(place.places);
  // The engine writes its removal log into log_folder, and ran is false when it did nothing at
  // all.
  RemovalOutcome outcome = engine.DeleteChecked(rows, place.log_folder);
  if (!outcome.ran) {
    *error = "the removal log cannot be made in " + place.log_folder + ": nothing was removed";
    return false;
  }
  // A row the engine did not report on was not acted on.
  actions->assign(found.size(), CleaningAction{CleaningOutcome::kFailed, "it was not reached"});
  for (const RemovalRowResult& result : outcome.results) {
    // A result whose row index lies past the findings is dropped rather than written out of range;
    // with 3 findings, a result for row 5 is ignored.
    if (result.row < actions->size()) (*actions)[result.row] = {OutcomeOf(result.result), result.why};
  }
  return true;
}

bool Quarantine(const CleaningPlace& place, const FoundList& found, bool dry_run,
                std::vector<CleaningAction>* actions, std::string* error) {
  if (place.quarantine == nullptr) {
    *error = "there is no quarantine: nothing was quarantined";
    return false;
  }
  // Without its folder no item could go in: say so once, rather than fail
  // each.
  FileStat stat;
  // A dry run puts nothing in, so the folder is only required for a real quarantine.
  if (!dry_run && !(place.env->Stat(place.quarantine_folder, &stat) && stat.folder)) {
    *error = "there is no quarantine folder " + place.quarantine_folder + ": nothing was quarantined";
    return false;
  }
  actions->assign(found.size(), CleaningAction());
  std::vector<const FoundItem*> taken;
  std::vector<size_t> rows;
  for (size_t i = 0; i < found.size(); ++i) {
    CleaningAction& action = (*actions)[i];
    // A refused finding keeps Refusal's text as its why and is never passed on, on a dry run too.
    action.why = place.quarantine->Refusal(found[i]);
    if (!action.why.empty()) continue;  // failed: it cannot go into a quarantine file
    // A finding the quarantine would take is reported as protected when the protected places name
    // it, and otherwise as would-quarantine.
    if (dry_run) {
      action.why = ProtectedReason(place, found[i]);
      action.outcome = action.why.empty() ? CleaningOutcome::kWouldQuarantine : CleaningOutcome::kProtected;
      continue;
    }
    // taken and rows grow together: taken[k] is found[rows[k]], which lets done[k] go back to its
    // row.
    taken.push_back(&found[i]);
    rows.push_back(i);
  }
  // When every finding was refused, or on a dry run, Quarantine is not called, and the run still
  // succeeds.
  if (taken.empty()) return true;
  std::vector<CleaningAction> done = place.quarantine->Quarantine(place, taken);
  // When the quarantine returns fewer actions than findings, the rest count as not reached.
  for (size_t i = 0; i < rows.size(); ++i) {
    (*actions)[rows[i]] = i < done.size() ? done[i] : CleaningAction{CleaningOutcome::kFailed, "it was not reached"};
  }
  return true;
}

}  // namespace

bool RunCleaning(const CleaningPlace& place, CleaningMode mode, const FoundList& found, bool dry_run,
                 std::vector<CleaningAction>* actions, std::string* error) {
  actions->clear();
  if (mode == CleaningMode::kQuarantine) {
    if (Quarantine(place, found, dry_run, actions, error)) return true;
    // Clears the actions that Quarantine may already have assigned, so a failed run reports none.
    actions->clear();
    return false;
  }
  if (!dry_run) return Remove(place, found, actions, error);
  // A dry removal is decided by the protected places alone: a protected finding gets kProtected
  // with its reason, and any other gets kWouldRemove with an empty why.
  for (const FoundItem& finding : found) {
    CleaningAction action;
    action.why = ProtectedReason(place, finding);
    action.outcome = action.why.empty() ? CleaningOutcome::kWouldRemove : CleaningOutcome::kProtected;
    actions->push_back(action);
  }
  return true;
}
