// The folder walk: every entry below a folder, depth first in the order the
// directory search returns them; sub-folders against index C, files against
// index B by path and MD5 text.
#include <vector>

#include "db/item_kind.h"
#include "db/threat_database.h"
#include "scan/directory_source.h"
#include "scan/heuristic.h"
#include "scan/md5.h"
#include "scan/scan_driver.h"
#include "scan/scan_platform.h"

void ScanDriver::WalkFolder(const std::string& folder) {
  if (IsStopped()) return;
  std::vector<DirEntry> entries;
  if (!platform_->Directories()->List(folder, &entries)) return;
  for (const DirEntry& entry : entries) {
    if (IsStopped()) return;
    Count(kTotalScanned);
    if (entry.name == "." || entry.name == "..") continue;
    std::string path = JoinPath(folder, entry.name);
    Announce(path);
    if (entry.directory) {
      CheckFolder(path);
      // A root of the scan options is walked even when it is a link; a link
      // met on the way is not.
      if (!entry.link) WalkFolder(path);
    } else {
      CheckFile(path, entry.size);
    }
  }
}

void ScanDriver::CheckFolder(const std::string& path) {
  Count(kFoldersProcessed);
  if (Ignored(path)) {
    Count(kTotalIgnored);
  } else if (const ThreatRecord* threat = FindPath(db_->IndexC(), path, "")) {
    Report(kKindFolder, path, threat);
  }
}

// The size comes from the entry of the directory search that found the file,
// the same record a search for the file alone would return. A file that
// turns out longer than the limit as it is read (it grew, or it is a device
// that never ends) goes the way of one listed over the limit.
void ScanDriver::CheckFile(const std::string& path, uint64_t size) {
  Count(kFilesProcessed);
  if (size > kMaxFileSize) return;
  if (Ignored(path)) {
    Count(kTotalIgnored);
    return;
  }
  std::string md5;
  if (Md5TextWithin(env_, path, kMaxFileSize, &md5) == Md5Check::kTooLong) return;
  const ThreatRecord* threat = FindPath(db_->IndexB(), path, md5);
  if (threat == nullptr && heuristic_level_ != 0) threat = HeuristicCheck(*db_, path);
  if (threat != nullptr) Report(kKindFile, path, threat);
}
