// The vault's part of a cleaning run: findings into quarantine files through
// the quarantine job, items put back from them, and the progress of a run
// without windows as a line per item.
#ifndef QX_VAULT_QUARANTINE_CLEANING_H_
#define QX_VAULT_QUARANTINE_CLEANING_H_

#include <cstdio>
#include <string>
#include <vector>

#include "remedy/cleaning_run.h"
#include "vault/quarantine_progress.h"

// A line per item ("PREFIXVERB 2 of 5: PATH") on out, nothing on null;
// nothing to cancel.
class QuarantineLines : public QuarantineProgress {
 public:
  QuarantineLines(std::FILE* out, std::string prefix, std::string verb);
  void ShowItem(const std::string& path, size_t index, size_t count) override;
  void SetRange(int) override {}
  void SetPos(int) override {}
  bool Cancelled() const override { return false; }
  void AddFailure(const std::string&) override {}  // each result is read from the job

 private:
  std::FILE* out_;
  std::string prefix_;
  std::string verb_;
};

class JobQuarantine : public FindingQuarantine {
 public:
  // Reports to progress (not owned).
  explicit JobQuarantine(QuarantineProgress* progress) : progress_(progress) {}

  // Processes and folders are not quarantined, nor a path too long for the
  // record.
  std::string Refusal(const FoundItem& finding) override;
  // In the quarantine's order (by kind), each outcome as the job gave it.
  std::vector<CleaningAction> Quarantine(const CleaningPlace& place,
                                         const std::vector<const FoundItem*>& findings) override;

 private:
  QuarantineProgress* progress_;
};

// Puts the items of the quarantine files in place.quarantine_folder back, one
// action each in the order of files ("restored", or "failed" with why).
std::vector<CleaningAction> RestoreQuarantined(const CleaningPlace& place, QuarantineProgress* progress,
                                               const std::vector<std::string>& files);

#endif  // QX_VAULT_QUARANTINE_CLEANING_H_
