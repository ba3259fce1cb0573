// ProcessSource is a snapshot of the running processes as the process scan
// needs it: the snapshot's name, the executable's path and whether the
// process could be opened.
#ifndef QX_SCAN_PROCESS_SOURCE_H_
#define QX_SCAN_PROCESS_SOURCE_H_

#include <cstdint>
#include <string>
#include <vector>

// Platform families as GetVersionExA reports them.
enum PlatformFamily { kPlatformWin9x = 1, kPlatformNt = 2 };

struct ProcessEntry {
  std::string exeFile;  // the snapshot's name: a full path on 9x, a bare name on NT
  std::string fullPath; // the executable's full path; empty where unavailable
  bool opened = false;  // the process could be opened (full access)
  uint32_t id = 0;      // the process identifier
};

class ProcessSource {
 public:
  virtual ~ProcessSource() = default;

  virtual int Family() = 0;

  // The processes in the snapshot's order; false when no snapshot could be
  // taken.
  virtual bool Snapshot(std::vector<ProcessEntry>* processes) = 0;
};

// A platform without a Windows process list: an empty snapshot.
class EmptyProcessSource : public ProcessSource {
 public:
  int Family() override { return kPlatformNt; }
  bool Snapshot(std::vector<ProcessEntry>* processes) override {
    processes->clear();
    return true;
  }
};

#endif  // QX_SCAN_PROCESS_SOURCE_H_
