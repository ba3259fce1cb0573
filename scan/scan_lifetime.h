// ScanLifetime is the one owner of the scan thread: it starts a scan, passes
// on the stop request and says when the objects a scan shares with the UI
// thread (the found list, the scan options, the ignore list) are free again.
#ifndef QX_SCAN_SCAN_LIFETIME_H_
#define QX_SCAN_SCAN_LIFETIME_H_

#include <memory>

#include "scan/found_item.h"

// A scan running on a thread of its own, as the owner drives it.
class ScanWorker {
 public:
  virtual ~ScanWorker() = default;
  // Starts the thread; false when it could not be started.
  virtual bool Start() = 0;
  // The scanners stop at their next test; the thread then ends by itself.
  virtual void RequestStop() = 0;
  // True once the thread has ended (or never started); does not wait.
  virtual bool HasEnded() = 0;
  // Waits without a time limit for the thread to end.
  virtual void WaitForEnd() = 0;
};

// Used by the UI thread only. The scan thread reads the options and the
// ignore list and appends to the found list from its start to its end, so
// nothing may read the found list, or rebuild the options or the ignore
// list, while IsIdle is false. A stopped scan still finishes the item in hand
// (a large file's checksum, say): the UI waits for IsIdle without blocking,
// or calls Retire where a short wait is acceptable.
class ScanLifetime {
 public:
  explicit ScanLifetime(FoundList* found) : found_(found) {}
  ~ScanLifetime() { Retire(); }
  ScanLifetime(const ScanLifetime&) = delete;
  ScanLifetime& operator=(const ScanLifetime&) = delete;

  // Retires the scan before (stop, wait, delete), only then empties the found
  // list, and starts the new worker. False (and the worker deleted) when its
  // thread did not start.
  bool Start(std::unique_ptr<ScanWorker> worker);
  // Asks the running scan, if any, to stop; does not wait.
  void RequestStop();
  // True when no scan thread runs: the shared objects are free.
  bool IsIdle();
  // Asks the running scan to stop, waits for its thread to end and deletes
  // the worker. Idle afterwards.
  void Retire();

  // The current or last scan, until it is retired.
  ScanWorker* worker() const { return worker_.get(); }

 private:
  FoundList* found_;
  std::unique_ptr<ScanWorker> worker_;
};

#endif  // QX_SCAN_SCAN_LIFETIME_H_
