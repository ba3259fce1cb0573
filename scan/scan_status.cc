/*
 * Names and reads the thirteen ScanStatus counters by index, through one table that pairs each
 * printed name with a member pointer.
 */
#include "scan/scan_status.h"

namespace {

struct Counter {
  const char* name;
  int32_t ScanStatus::*field;
};

// The entries follow the record's order, and the member pointer reads the field itself:
// ScanCounterValue(s, 2) yields s.totalFound.
const Counter kCounters[kScanCounterCount] = {
    {"totalScanned", &ScanStatus::totalScanned},
    {"totalIgnored", &ScanStatus::totalIgnored},
    {"totalFound", &ScanStatus::totalFound},
    {"foldersProcessed", &ScanStatus::foldersProcessed},
    {"foldersInfected", &ScanStatus::foldersInfected},
    {"filesProcessed", &ScanStatus::filesProcessed},
    {"filesInfected", &ScanStatus::filesInfected},
    {"keysProcessed", &ScanStatus::keysProcessed},
    {"keysInfected", &ScanStatus::keysInfected},
    {"cookiesProcessed", &ScanStatus::cookiesProcessed},
    {"cookiesInfected", &ScanStatus::cookiesInfected},
    {"processesProcessed", &ScanStatus::processesProcessed},
    {"processesInfected", &ScanStatus::processesInfected},
};

}  // namespace

// An index outside 0 to 12 gives "" here and 0 from ScanCounterValue.
const char* ScanCounterName(int i) {
  return i >= 0 && i < kScanCounterCount ? kCounters[i].name : "";
}

int32_t ScanCounterValue(const ScanStatus& s, int i) {
  return i >= 0 && i < kScanCounterCount ? s.*(kCounters[i].field) : 0;
}
