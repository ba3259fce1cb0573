/*
 * Turns findings into quarantine jobs and the job's results into one cleaning action per finding
 * or file, and prints progress lines. Both Quarantine and RestoreQuarantined run a QuarantineJob
 * with the place's protected places. Collect then matches each result to its item by tag, the
 * item's index in the caller's list. Items the job never reported on end as failed.
 */
#include "vault/quarantine_cleaning.h"

#include <utility>

#include "db/item_kind.h"
#include "vault/quarantine_item.h"
#include "vault/quarantine_job.h"

namespace {

// kDone takes the outcome the caller passes; every state but kDone and kProtected is a failure,
// with a default reason when the job gave none.
CleaningAction ActionOf(const QuarantineItemResult& result, CleaningOutcome done) {
  switch (result.state) {
    case QuarantineItemResult::kDone:
      return {done, std::string()};
    case QuarantineItemResult::kProtected:
      return {CleaningOutcome::kProtected, result.why};
    default:
      return {CleaningOutcome::kFailed, result.why.empty() ? "it stayed where it was" : result.why};
  }
}

// One action per item, kFailed until the job reports on it.
std::vector<CleaningAction> Collect(const QuarantineJob& job, size_t count, CleaningOutcome done) {
  std::vector<CleaningAction> actions(count, CleaningAction{CleaningOutcome::kFailed, "it was not reached"});
  for (const QuarantineItemResult& result : job.results()) {
    // Out-of-range tags are ignored; a later result with the same tag overwrites an earlier one.
    if (result.tag < actions.size()) actions[result.tag] = ActionOf(result, done);
  }
  return actions;
}

}  // namespace

QuarantineLines::QuarantineLines(std::FILE* out, std::string prefix, std::string verb)
    : out_(out), prefix_(std::move(prefix)), verb_(std::move(verb)) {}

void QuarantineLines::ShowItem(const std::string& path, size_t index, size_t count) {
  if (out_ == nullptr) return;
  // index is zero-based, so the first of 3 items prints as "1 of 3".
  std::fprintf(out_, "%s%s %zu of %zu: %s\n", prefix_.c_str(), verb_.c_str(), index + 1, count, path.c_str());
  std::fflush(out_);
}

std::string JobQuarantine::Refusal(const FoundItem& finding) {
  const int kind = QuarantineKindOfFinding(finding.kind);
  // Kind 0 has no quarantine form; every finding of that kind other than a process gets the folder
  // text.
  if (kind == 0) {
    return finding.kind == kKindProcess ? "a process is not quarantined (--remove ends it)"
                                        : "a folder is not quarantined (--remove deletes it)";
  }
  QuarantineRequest request;
  if (!MakeQuarantineRequest(kind, finding.path, finding.value_name, &request))
    return "the path is too long for a quarantine file";
  return std::string();
}

std::vector<CleaningAction> JobQuarantine::Quarantine(const CleaningPlace& place,
                                                      const std::vector<const FoundItem*>& findings) {
  // The requests the results page's Quarantine gathers, in row order.
  std::vector<QuarantineRequest> requests;
  for (size_t i = 0; i < findings.size(); ++i) {
    const FoundItem& finding = *findings[i];
    QuarantineRequest request;
    if (!MakeQuarantineRequest(QuarantineKindOfFinding(finding.kind), finding.path, finding.value_name, &request))
      continue;  // reported as not reached: Refusal said why
    // The tag is the finding's index, not the request's: with findings 0 and 2 kept, their results
    // land at 0 and 2, and 1 stays not reached.
    request.tag = i;
    requests.push_back(request);
  }
  QuarantineJob job(place.env, place.registry, place.host, progress_, place.quarantine_folder);
  job.SetProtectedPlaces(place.places);
  job.QuarantineAll(std::move(requests));
  return Collect(job, findings.size(), CleaningOutcome::kQuarantined);
}

std::vector<CleaningAction> RestoreQuarantined(const CleaningPlace& place, QuarantineProgress* progress,
                                               const std::vector<std::string>& files) {
  QuarantineJob job(place.env, place.registry, place.host, progress, place.quarantine_folder);
  job.SetProtectedPlaces(place.places);
  job.RestoreAll(files);
  return Collect(job, files.size(), CleaningOutcome::kRestored);
}
