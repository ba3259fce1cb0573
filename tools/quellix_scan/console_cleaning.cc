/*
 * Carries out the console's Delete, Quarantine and Restore by driving RemovalEngine and
 * QuarantineJob over a CleaningPlace, and turns their per-row results into CleaningAction outcome
 * words. Each entry point first sizes the action list to one per input, so results land by row
 * index or request tag, and a row that the engines never report keeps what was set before. Dry
 * runs change nothing and only ask the protected places which findings would stay. ConsoleProgress
 * turns a quarantine job's progress calls into one line per item and never asks for a cancel.
 */
#include "tools/quellix_scan/console_cleaning.h"

#include "base/env.h"
#include "db/item_kind.h"
#include "remedy/log_file.h"
#include "remedy/protected_places.h"
#include "remedy/removal_engine.h"
#include "vault/quarantine_item.h"
#include "vault/quarantine_job.h"
#include "vault/quarantine_progress.h"

namespace {

// These are the outcome words scripts read; LeavesSomething compares against these exact texts.
constexpr char kRemoved[] = "removed";
constexpr char kAtRestart[] = "at-restart";
constexpr char kQuarantined[] = "quarantined";
constexpr char kRestored[] = "restored";
constexpr char kProtected[] = "protected";
constexpr char kFailed[] = "failed";

// A quarantine run's reports: a line per item, nothing to cancel.
class ConsoleProgress : public QuarantineProgress {
 public:
  ConsoleProgress(std::FILE* out, const char* verb) : out_(out), verb_(verb) {}
  void ShowItem(const std::string& path, size_t index, size_t count) override {
    // A null stream gives a silent run.
    if (out_ == nullptr) return;
    // index counts from zero, so the first of three items shows as "1 of 3".
    std::fprintf(out_, "quellix-scan: %s %zu of %zu: %s\n", verb_, index + 1, count, path.c_str());
    std::fflush(out_);
  }
  // Range and position are not shown, because the per-item line already counts the items.
  void SetRange(int) override {}
  void SetPos(int) override {}
  bool Cancelled() const override { return false; }
  void AddFailure(const std::string&) override {}  // each result is read from the job

 private:
  std::FILE* out_;
  const char* verb_;
};

// Why a finding stays, as the engines judge it; "" when it may go.
std::string ProtectedReason(const CleaningPlace& place, const FoundItem& finding) {
  // Without protected places, no finding is reported as protected.
  if (place.places == nullptr) return "";
  // A process is judged by its image file, and every other kind by its path.
  return place.places->ReasonFor(finding.kind, finding.kind == kKindProcess ? finding.image_path : finding.path);
}

// Maps one job result to an action, with done as the word for success; a protected result keeps
// the job's reason, and any other state counts as failed, with a stock reason when the job gave
// none.
CleaningAction ActionOf(const QuarantineItemResult& result, const char* done) {
  CleaningAction action;
  switch (result.state) {
    case QuarantineItemResult::kDone:
      action.outcome = done;
      break;
    case QuarantineItemResult::kProtected:
      action.outcome = kProtected;
      action.why = result.why;
      break;
    default:
      action.outcome = kFailed;
      action.why = result.why.empty() ? "it stayed where it was" : result.why;
      break;
  }
  return action;
}

}  // namespace

// At-restart counts because the item stays present until the restart; removed, quarantined,
// restored and the dry-run words do not count.
bool LeavesSomething(const std::string& outcome) {
  return outcome == kAtRestart || outcome == kProtected || outcome == kFailed;
}

// program_folder must already end with its separator, e.g. "C:\\Q\\" gives "C:\\Q\\Quarantine\\".
std::string QuarantineFolderOf(const std::string& program_folder) { return program_folder + "Quarantine\\"; }

// A dry run only asks ProtectedReason for each finding; otherwise all findings go to the engine as
// checked rows, and each reported row sets its action by index.
bool RemoveFindings(const CleaningPlace& place, const FoundList& found, bool dry_run,
                    std::vector<CleaningAction>* actions, std::string* error) {
  actions->assign(found.size(), CleaningAction());
  if (dry_run) {
    for (size_t i = 0; i < found.size(); ++i) {
      CleaningAction& action = (*actions)[i];
      action.why = ProtectedReason(place, found[i]);
      action.outcome = action.why.empty() ? "would-remove" : kProtected;
    }
    return true;
  }
  // Every finding is a checked row, in the order found, as on the page.
  std::vector<RemovalRow> rows(found.size());
  for (size_t i = 0; i < found.size(); ++i) rows[i] = {&found[i], true};
  RemovalEngine engine(place.env, place.registry, place.host);
  engine.SetProtectedPlaces(place.places);
  const std::string log_folder = place.program_folder + kRemoveLogFolder;
  RemovalOutcome outcome = engine.DeleteChecked(rows, log_folder);
  // When the engine did not run, the actions are emptied, so the caller gets no per-item outcomes
  // alongside the error.
  if (!outcome.ran) {
    *error = "the removal log cannot be made in " + log_folder + ": nothing was removed";
    actions->clear();
    return false;
  }
  for (const RemovalRowResult& result : outcome.results) {
    // result.row indexes rows, which match found one to one.
    CleaningAction& action = (*actions)[result.row];
    switch (result.result) {
      case RemovalResult::kRemoved: action.outcome = kRemoved; break;
      case RemovalResult::kAtRestart: action.outcome = kAtRestart; break;
      case RemovalResult::kProtected: action.outcome = kProtected; break;
      case RemovalResult::kFailed: action.outcome = kFailed; break;
    }
    action.why = result.why;
  }
  return true;
}

// A finding whose kind has no quarantine form, or whose path is too long for a quarantine file,
// fails on its own row without stopping the others; the rest go to a single QuarantineJob, each
// tagged with its row.
bool QuarantineFindings(const CleaningPlace& place, const FoundList& found, bool dry_run,
                        std::vector<CleaningAction>* actions, std::string* error) {
  actions->assign(found.size(), CleaningAction());
  // Without its folder no item could go in: say so once, rather than fail
  // each.
  const std::string folder = QuarantineFolderOf(place.program_folder);
  FileStat stat;
  // A dry run skips the folder check, since it writes nothing.
  if (!dry_run && !(place.env->Stat(folder, &stat) && stat.folder)) {
    *error = "there is no quarantine folder " + folder + ": nothing was quarantined";
    actions->clear();
    return false;
  }
  // The requests the results page's Quarantine gathers, in row order.
  std::vector<QuarantineRequest> requests;
  for (size_t i = 0; i < found.size(); ++i) {
    const FoundItem& finding = found[i];
    CleaningAction& action = (*actions)[i];
    const int kind = QuarantineKindOfFinding(finding.kind);
    // A kind of 0 means the finding has no quarantine form, so the row fails with a pointer to
    // --remove.
    if (kind == 0) {
      action.outcome = kFailed;
      action.why = finding.kind == kKindProcess ? "a process is not quarantined (--remove ends it)"
                                                : "a folder is not quarantined (--remove deletes it)";
      continue;
    }
    QuarantineRequest request;
    if (!MakeQuarantineRequest(kind, finding.path, finding.value_name, &request)) {
      action.outcome = kFailed;
      action.why = "the path is too long for a quarantine file";
      continue;
    }
    if (dry_run) {
      action.why = ProtectedReason(place, finding);
      action.outcome = action.why.empty() ? "would-quarantine" : kProtected;
      continue;
    }
    // The tag carries the row index through the job, so each result finds its row even where
    // skipped rows leave gaps in requests.
    request.tag = i;
    requests.push_back(request);
  }
  // When nothing is left to send, as in a dry run or when every row failed, no job is made.
  if (requests.empty()) return true;
  ConsoleProgress progress(place.progress, "quarantining");
  QuarantineJob job(place.env, place.registry, place.host, &progress, folder);
  job.SetProtectedPlaces(place.places);
  job.QuarantineAll(std::move(requests));
  for (const QuarantineItemResult& result : job.results()) {
    // Results whose tag falls outside the action list are dropped.
    if (result.tag < actions->size()) (*actions)[result.tag] = ActionOf(result, kQuarantined);
  }
  return true;
}

// Every action starts as failed with "not reached", so an item that the job reports nothing for
// still reads as failed.
std::vector<CleaningAction> RestoreItems(const CleaningPlace& place, const std::vector<QuarantineListEntry>& items) {
  std::vector<std::string> files;
  for (const QuarantineListEntry& entry : items) files.push_back(entry.file);
  ConsoleProgress progress(place.progress, "restoring");
  QuarantineJob job(place.env, place.registry, place.host, &progress, QuarantineFolderOf(place.program_folder));
  job.SetProtectedPlaces(place.places);
  job.RestoreAll(files);
  std::vector<CleaningAction> actions(items.size());
  for (CleaningAction& action : actions) {
    action.outcome = kFailed;
    action.why = "not reached";
  }
  for (const QuarantineItemResult& result : job.results()) {
    // A result's tag is taken as a position in items; tags out of range are dropped.
    if (result.tag < actions.size()) actions[result.tag] = ActionOf(result, kRestored);
  }
  return actions;
}
