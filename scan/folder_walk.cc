// The folder walk: every entry below a folder, depth first in the order the
// directory search returns them; sub-folders against index C, files against
// index B by path and MD5 text.
#include <string>
#include <vector>

#include "db/item_kind.h"
#include "db/threat_database.h"
#include "scan/directory_source.h"
#include "scan/heuristic.h"
#include "scan/md5.h"
#include "scan/read_ahead_pool.h"
#include "scan/scan_driver.h"
#include "scan/scan_platform.h"

void ScanDriver::WalkFolder(const std::string& folder) {
  if (IsStopped()) return;
  std::vector<DirEntry> entries;
  std::vector<bool> queued;  // with the pool: the files it reads for their texts
  bool listed = read_ahead_ ? read_ahead_->List(folder, &entries, &queued)
                            : platform_->Directories()->List(folder, &entries);
  if (!listed) return;
  for (size_t i = 0; i < entries.size(); ++i) {
    const DirEntry& entry = entries[i];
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
      CheckFile(path, entry.size, !queued.empty() && queued[i]);
    }
  }
}

// The same tests as the file check makes before it reads a file, so that the
// pool reads nothing the check would not: the size limit, the ignore list and
// whether a checksum can decide. The check asks the ignore list again when it
// comes to the file, as a file's place on the list may change meanwhile.
bool ScanDriver::WantsText(const std::string& path, const DirEntry& entry) const {
  return entry.size <= kMaxFileSize && !Ignored(path) && NeedsMd5(path);
}

bool ScanDriver::NeedsMd5(const std::string& path) const {
  return db_->IndexB().ChecksumCanDecide(path);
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
//
// The MD5 text is read only when a checksum can decide the look-up; without
// one the look-up gives the same answer for any text, and the file is not
// opened at all. With the pool, a queued file's text was read ahead.
void ScanDriver::CheckFile(const std::string& path, uint64_t size, bool queued) {
  Count(kFilesProcessed);
  if (size > kMaxFileSize) return;
  if (Ignored(path)) {
    Count(kTotalIgnored);
    if (queued) read_ahead_->Skip(path);
    return;
  }
  std::string md5;
  Md5Check check = Md5Check::kText;
  if (queued) {
    check = read_ahead_->Take(path, &md5);
  } else if (NeedsMd5(path)) {
    check = Md5TextWithin(env_, path, kMaxFileSize, &md5);
  }
  if (check == Md5Check::kTooLong) return;
  const ThreatRecord* threat = FindPath(db_->IndexB(), path, md5);
  if (threat == nullptr && heuristic_level_ != 0) threat = HeuristicCheck(*db_, path);
  if (threat != nullptr) Report(kKindFile, path, threat);
}
