/*
 * Runs the machine-wide database update with an observer that turns its reports into lines on
 * standard error, then maps the result to one outcome word for scripts. The observer answers each
 * question the update asks at once: it never asks for a stop and always allows the replacement.
 * The run counts as a success only when the update lock was held and the database was either
 * updated or already the newest.
 */
#include "tools/quellix_scan/console_update.h"

#include <cstdio>

#include "base/json.h"
#include "update/update_observer.h"
#include "update/win/machine_update.h"

namespace {

// Each line carries the same prefix and is flushed at once.
void Say(const std::string& line) {
  std::fprintf(stderr, "quellix-scan: update: %s\n", line.c_str());
  std::fflush(stderr);
}

// The update's reports as lines on standard error; nothing to answer, and
// nothing stops it.
class ConsoleUpdateObserver : public UpdateObserver {
 public:
  void ShowStatus(UpdateStatus status) override {
    // Any status other than connecting or requesting is shown as downloading.
    Say(status == UpdateStatus::kConnecting   ? "connecting to the server"
        : status == UpdateStatus::kRequesting ? "asking for the newest database"
                                              : "downloading");
  }
  void SetProgressRange(uint32_t size) override {
    size_ = size;
    shown_ = 0;
  }
  // A line at each tenth of the announced size.
  void SetProgressPos(uint32_t pos) override {
    if (size_ == 0) return;
    // Widened to 64 bits so that pos times 10 cannot overflow; pos 250 of size 1000 gives tenth 2,
    // which is printed once.
    const uint32_t tenth = static_cast<uint32_t>(static_cast<uint64_t>(pos) * 10 / size_);
    // A tenth that was already shown, or one past the whole when pos exceeds the announced size,
    // prints nothing.
    if (tenth <= shown_ || tenth > 10) return;
    shown_ = tenth;
    Say(std::to_string(pos) + " of " + std::to_string(size_) + " bytes");
  }
  void Inform(UpdateNotice notice) override {
    if (notice == UpdateNotice::kAnotherUpdateRunning) Say("another update of the database is running");
  }
  void Refuse(ReleaseVerdict, const std::string& message) override { Say("refused: " + message); }
  void PostDone(uint32_t, uint32_t) override {}
  void SendDone(uint32_t, uint32_t) override {}
  bool StopRequested() override { return false; }
  bool BeginReplace() override { return true; }
  void EndReplace(bool) override {}

 private:
  uint32_t size_ = 0;
  uint32_t shown_ = 0;
};

// The outcome as scripts read it.
const char* OutcomeWord(const MachineUpdateResult& result) {
  // Without the lock the result is reported as busy, whatever its outcome.
  if (!result.lock_held) return "busy";
  switch (result.outcome) {
    case UpdateOutcome::kUpToDate: return "up-to-date";
    case UpdateOutcome::kUpdated: return "updated";
    case UpdateOutcome::kRefused: return "refused";
    default: return "failed";
  }
}

}  // namespace

bool RunConsoleUpdate(const std::string& program_folder, bool outcome_on_stdout, bool json) {
  ConsoleUpdateObserver observer;
  const MachineUpdateResult result = RunMachineUpdate(&observer, program_folder);
  const std::string word = OutcomeWord(result);
  const bool ok = result.lock_held &&
                  (result.outcome == UpdateOutcome::kUpdated || result.outcome == UpdateOutcome::kUpToDate);
  // Refusals are already explained through Refuse and busy needs no extra line, so this note
  // covers only the other failures.
  if (!ok && result.lock_held && result.outcome != UpdateOutcome::kRefused)
    Say("the update failed (no connection, a failed transfer, or a download that is no sound database); "
        "nothing was changed");
  if (outcome_on_stdout && json) {
    JsonValue doc = JsonValue::Object();
    doc.Set("update", word);
    std::printf("%s\n", WriteJson(doc, 2).c_str());
  } else if (outcome_on_stdout) {
    std::printf("update: %s\n", word.c_str());
  } else {
    Say(word);
  }
  std::fflush(stdout);
  return ok;
}
