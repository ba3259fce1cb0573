// The process scan: each process of a snapshot, its executable against
// index B by path and MD5 text. Processes are not checked against the
// ignore list.
#include <vector>

#include "db/item_kind.h"
#include "db/threat_database.h"
#include "scan/md5.h"
#include "scan/process_source.h"
#include "scan/scan_driver.h"
#include "scan/scan_platform.h"

void ScanDriver::ScanProcesses() {
  if (IsStopped()) return;
  ProcessSource* source = platform_->Processes();
  if (source == nullptr) return;
  int family = source->Family();
  std::vector<ProcessEntry> processes;
  if (!source->Snapshot(&processes) || processes.empty()) return;
  // The stop request is tested before each process, as the walks test it
  // before each item: hashing a large executable takes a while, and a stop
  // should not wait for the rest of the snapshot.
  for (const ProcessEntry& process : processes) {
    if (IsStopped()) return;
    Count(kProcessesProcessed);
    if (!process.opened) continue;
    const std::string& exe = family == kPlatformWin9x ? process.exeFile : process.fullPath;
    Announce(process.exeFile);
    if (exe.empty()) continue;  // no full path (psapi.dll missing): not looked up
    if (const ThreatRecord* threat = FindPath(db_->IndexB(), exe, Md5Text(env_, exe)))
      Report(kKindProcess, process.exeFile, threat, std::string(), exe);
  }
}
