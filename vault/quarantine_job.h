// QuarantineJob moves findings into quarantine files and puts quarantined
// items back: the rules of both directions over Env, a RegistryStore and the
// RemedyHost, reporting into a QuarantineProgress. The Win32 worker thread
// and its dialog only run it.
#ifndef QX_VAULT_QUARANTINE_JOB_H_
#define QX_VAULT_QUARANTINE_JOB_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vault/quarantine_item.h"

class Env;
class ProtectedPlaces;
class QuarantineProgress;
class RegistryStore;
class RemedyHost;
class SequentialFile;
class WritableFile;

// Bytes copied between cancel checks when quarantining, and per step when
// restoring.
constexpr size_t kQuarantineChunk = 512;
constexpr size_t kRestoreChunk = 256;

// What became of one item of a quarantine or restore run.
struct QuarantineItemResult {
  enum State {
    kDone,       // quarantined, or put back
    kProtected,  // left in place because the system or this program needs it
    kFailed,     // stayed where it was
    kCancelled,  // not reached, or stopped, by the cancel
  };
  size_t tag = 0;          // the request's tag, or the index of the quarantine file
  std::string path;        // the item's original path ("" when it could not be read)
  State state = kFailed;
  std::string why;         // for kProtected and kFailed, when known
};

class QuarantineJob {
 public:
  // Quarantine files go to folder (with its trailing "\"). None of the
  // pointers is owned.
  QuarantineJob(Env* env, RegistryStore* registry, RemedyHost* host, QuarantineProgress* progress,
                std::string folder);

  // From now on items at these places are left where they are and reported
  // with the reason (not owned; null: none are).
  void SetProtectedPlaces(const ProtectedPlaces* places) { protected_ = places; }

  // Sorts the items by kind and quarantines them one by one until done or
  // cancelled; an item that stays where it was, other than by the cancel,
  // is reported as a failure. False when a cancel kept an item from being
  // done (one it stopped, or one not begun); a cancel that came once the
  // last item was done changes nothing, and the run is whole.
  bool QuarantineAll(std::vector<QuarantineRequest> items);
  // Restores the quarantine files one by one until done or cancelled (a
  // copy stops at its next chunk); each that cannot be put back, other than
  // by the cancel, is reported by its item's path (or its own path when that
  // could not be read). False as for QuarantineAll.
  bool RestoreAll(const std::vector<std::string>& files);

  // What became of each item of the last QuarantineAll or RestoreAll, in
  // the order they were taken; items the cancel left out are not listed.
  const std::vector<QuarantineItemResult>& results() const { return results_; }

  // One item each; whether it is where it should now be.
  bool Quarantine(size_t index, size_t count, const QuarantineRequest& request);
  // *item_path is the original path named in the file, when it could be read.
  bool Restore(size_t index, size_t count, const std::string& quarantine_file, std::string* item_path);

 private:
  enum class CopyResult { kDone, kFailed, kCancelled };

  // One function per kind.
  // cancellable: whether a cancel stops the copy (and leaves the file).
  bool QuarantineFile(const QuarantineItem& item, const std::string& quarantine_file, bool cancellable);
  bool QuarantineRegistryValue(const QuarantineRequest& request, const std::string& quarantine_file);
  bool QuarantineRegistryKey(const QuarantineItem& item, const std::string& quarantine_file);
  // Whether the key opens for writing, as its item's deletion needs; why_
  // says why not. Checked before the item is copied.
  bool MayChangeKey(const std::string& key_path);
  bool RestoreFile(const QuarantineItem& item, SequentialFile* in, uint64_t left);
  bool RestoreRegistryValue(const QuarantineItem& item, SequentialFile* in, uint64_t left);
  bool RestoreRegistryKey(const QuarantineItem& item, SequentialFile* in, uint64_t left);

  // The one copy loop of both directions: total bytes from in to out in
  // chunks, moving the progress bar, checking the cancel flag after each
  // chunk when cancellable.
  CopyResult Copy(SequentialFile* in, uint64_t total, WritableFile* out, size_t chunk, bool cancellable);

  Env* env_;
  RegistryStore* registry_;
  RemedyHost* host_;
  QuarantineProgress* progress_;
  std::string folder_;
  const ProtectedPlaces* protected_ = nullptr;
  std::vector<QuarantineItemResult> results_;
  // Why the item at hand stayed, set where it is known; cleared per item.
  std::string why_;
};

#endif  // QX_VAULT_QUARANTINE_JOB_H_
