// ScanStatus is the scan thread's progress as the observer copies it to the
// scanning page: the run state, thirteen counters and the item being examined.
#ifndef QX_SCAN_SCAN_STATUS_H_
#define QX_SCAN_SCAN_STATUS_H_

#include <cstdint>
#include <string>

enum ScanState : int32_t {
  kScanFinished = 1,  // the scan thread has done its work, stopped or not
  kScanStopped = 2,   // a scanner has seen the stop request
  kScanRunning = 3,
};

struct ScanStatus {
  int32_t state = 0;
  int32_t totalScanned = 0;
  int32_t totalIgnored = 0;
  int32_t totalFound = 0;
  int32_t foldersProcessed = 0;
  int32_t foldersInfected = 0;
  int32_t filesProcessed = 0;
  int32_t filesInfected = 0;
  int32_t keysProcessed = 0;  // registry keys and values
  int32_t keysInfected = 0;
  int32_t cookiesProcessed = 0;
  int32_t cookiesInfected = 0;
  int32_t processesProcessed = 0;
  int32_t processesInfected = 0;
  std::string currentItem;
};

// The thirteen counters in the order of the record, with the names the
// console tool prints them under.
constexpr int kScanCounterCount = 13;
const char* ScanCounterName(int i);         // "totalScanned", ...
int32_t ScanCounterValue(const ScanStatus& s, int i);

#endif  // QX_SCAN_SCAN_STATUS_H_
