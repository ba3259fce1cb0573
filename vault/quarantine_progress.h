// QuarantineProgress is where a quarantine or restore job reports: the item
// it is at, the progress of a copy, the items it could not move, and the
// user's cancel request it polls.
#ifndef QX_VAULT_QUARANTINE_PROGRESS_H_
#define QX_VAULT_QUARANTINE_PROGRESS_H_

#include <cstddef>
#include <string>

class QuarantineProgress {
 public:
  virtual ~QuarantineProgress() = default;

  // "Current item: " + path, and "%i of %i items" for index + 1 of count.
  virtual void ShowItem(const std::string& path, size_t index, size_t count) = 0;
  // The progress bar's range and position; only file copies move it.
  virtual void SetRange(int high) = 0;
  virtual void SetPos(int pos) = 0;
  virtual bool Cancelled() const = 0;
  // The original path of an item that stayed where it was (quarantine) or
  // could not be put back (restore).
  virtual void AddFailure(const std::string& path) = 0;
  // The original path of an item now in the quarantine (quarantine) or back
  // at its place (restore); what a cancelled run did is told from these.
  virtual void AddMoved(const std::string& /*path*/) {}
};

#endif  // QX_VAULT_QUARANTINE_PROGRESS_H_
