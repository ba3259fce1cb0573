/*
 * Runs a scan over the chosen areas in a fixed order: processes, cookies, registry roots, then
 * folders, with a read-ahead pool when files may need reading. Counters and the current item are
 * shared with status readers under their own lock. Report decides whether a finding is added at
 * once or withheld until a process or executable file confirms its threat. Withheld findings go to
 * the hook at the end of a run that was not stopped.
 */
#include "scan/scan_driver.h"

#include <chrono>

#include "base/text.h"
#include "db/item_kind.h"
#include "db/threat_database.h"
#include "scan/file_extension.h"
#include "scan/ignore_check.h"
#include "scan/read_ahead_pool.h"
#include "scan/scan_options.h"
#include "scan/scan_platform.h"

// Ranked threats sort by load index and come before unranked ones; two unranked threats sort by
// address, so the order stays strict for the report set.
bool ThreatOrder::operator()(const ThreatRecord* a, const ThreatRecord* b) const {
  if (rank_ != nullptr) {
    auto ia = rank_->find(a);
    auto ib = rank_->find(b);
    bool ka = ia != rank_->end();
    bool kb = ib != rank_->end();
    if (ka && kb) return ia->second < ib->second;
    if (ka != kb) return ka;  // known threats first
  }
  return std::less<const ThreatRecord*>()(a, b);
}

ScanDriver::ScanDriver(const ScanSetup& setup)
    : db_(setup.database),
      ignore_(setup.ignoreList),
      options_(setup.options),
      platform_(setup.platform),
      env_(setup.env),
      found_(setup.found),
      hook_(setup.reportHook),
      pauses_(setup.pauses),
      threads_(setup.threads),
      report_set_(ThreatOrder(&threat_rank_)) {
  // Counters start at zero only here; Run leaves them as they are.
  for (auto& c : counters_) c.store(0);
  // The report set is ordered by the threats' load order, which the rank
  // table gives; it is filled before the first finding can be withheld.
  if (db_ != nullptr) {
    const auto& threats = db_->Threats();
    for (size_t i = 0; i < threats.size(); ++i) threat_rank_.emplace(threats[i], i);
  }
}

ScanDriver::~ScanDriver() = default;

void ScanDriver::Run() {
  // Each run starts with no withheld findings and no confirmed threats.
  report_set_.clear();
  confirmed_.clear();
  state_.store(kScanRunning);
  Pause(100);
  heuristic_level_ = HeuristicLevelSetting();
  heuristic_threat_ = nullptr;
  if (db_ != nullptr) {
    int found = 0;
    // FindPath compares each match with this record to suppress the heuristic threat when the
    // level is 0.
    db_->IndexB().FindByPath(kHeuristicKey, "", &found, &heuristic_threat_);
  }

  if ((area_mask_ & kAreaMemory) && options_->scanMemory) {
    ScanProcesses();
    Pause(1000);
  }
  if ((area_mask_ & kAreaCookies) && options_->scanCookies) ScanCookies();
  if (area_mask_ & kAreaRegistry) {
    for (const ScanRegistryRoot& root : options_->registryRoots)
      WalkRegistry(root.key, root.displayName);
  }
  if ((area_mask_ & kAreaReport) && (area_mask_ & kAreaFolders) && !options_->folders.empty()) {
    // Workers only when some file may have to be read: a database without
    // file checksums is scanned at the speed of the walk alone.
    int workers = ReadAheadPool::WorkersFor(threads_);
    // WorkersFor gives 0 for threads_ of 1, so a single-threaded scan walks and reads on this
    // thread alone.
    if (workers > 0 && db_->IndexB().HasChecksums() && !StopRequested()) {
      read_ahead_ = std::make_unique<ReadAheadPool>(
          env_, platform_->Directories(), kMaxFileSize, workers,
          [this](const std::string& path, const DirEntry& entry) { return WantsText(path, entry); },
          [this] { return StopRequested(); });
    }
    for (const std::string& folder : options_->folders) WalkFolder(folder);
    // Destroying the pool joins its workers before the withheld findings are handed on.
    read_ahead_.reset();  // the workers end with the walks
  }
  if (!StopRequested() && (area_mask_ & kAreaReport) && hook_ != nullptr)
    hook_->ReportWithheld(report_set_);
  state_.store(kScanFinished);
}

void ScanDriver::CopyStatus(ScanStatus* status) const {
  std::lock_guard<std::mutex> lock(item_mu_);
  status->state = state_.load();
  // The order of this table must match the counter enum, since field i receives counter i.
  int32_t* fields[kCounterCount] = {
      &status->totalScanned,      &status->totalIgnored,     &status->totalFound,
      &status->foldersProcessed,  &status->foldersInfected,  &status->filesProcessed,
      &status->filesInfected,     &status->keysProcessed,    &status->keysInfected,
      &status->cookiesProcessed,  &status->cookiesInfected,  &status->processesProcessed,
      &status->processesInfected};
  for (int i = 0; i < kCounterCount; ++i) *fields[i] = counters_[i].load(std::memory_order_relaxed);
  status->currentItem = current_item_;
}

void ScanDriver::Announce(const std::string& item) {
  std::lock_guard<std::mutex> lock(item_mu_);
  current_item_ = item;
}

bool ScanDriver::IsStopped() {
  if (!StopRequested()) return false;
  // The first check after a stop request records the stopped state; callers return as soon as this
  // is true.
  state_.store(kScanStopped);
  return true;
}

void ScanDriver::RequestStop() {
  {
    std::lock_guard<std::mutex> lock(pause_mu_);
    // Storing under pause_mu_ keeps a Pause that has just checked its predicate from missing the
    // notify.
    stop_request_.store(1);
  }
  pause_cv_.notify_all();
}

// A stopped scan has nothing left to show: its pauses end at the stop
// request, so that the scan thread ends as soon as the scanners return.
void ScanDriver::Pause(int milliseconds) {
  if (!pauses_) return;
  std::unique_lock<std::mutex> lock(pause_mu_);
  pause_cv_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return StopRequested(); });
}

bool ScanDriver::Ignored(const std::string& path) const {
  return ignore_ != nullptr && ignore_->isIgnored(path);
}

const ThreatRecord* ScanDriver::FindPath(const CItemIndex& index, const std::string& candidate,
                                         const std::string& md5) const {
  int found = 0;
  const ThreatRecord* threat = nullptr;
  index.FindByPath(candidate, md5, &found, &threat);
  // A zero found means no match, whatever threat was left at.
  if (!found) return nullptr;
  // With the heuristic off nothing is reported as the heuristic threat, not
  // even a file whose name happens to be the heuristic key.
  if (threat == heuristic_threat_ && heuristic_level_ == 0) return nullptr;
  return threat;
}

void ScanDriver::Report(int kind, const std::string& path, const ThreatRecord* threat,
                        const std::string& value_name, const std::string& image_path) {
  // Processes and cookies are added at once; a process also confirms its threat for later
  // findings.
  if (kind == kKindProcess || kind == kKindCookie) {
    if (kind == kKindProcess) confirmed_.insert(threat);
    AddFinding(kind, path, threat, value_name, image_path);
    return;
  }
  if (threat->confirm == 0 || confirmed_.count(threat) != 0) {
    AddFinding(kind, path, threat, value_name);
    return;
  }
  // A confirming executable adds itself first, then every finding withheld for the same threat,
  // and removes them from the report set so they are not reported again at the end.
  if ((kind == kKindFile || kind == kKindObjectDll) && HasExecutableExtension(path)) {
    confirmed_.insert(threat);
    AddFinding(kind, path, threat);
    auto range = report_set_.equal_range(threat);
    for (auto it = range.first; it != range.second; ++it)
      AddFinding(it->second.kind, it->second.path, it->second.threat, it->second.value_name);
    report_set_.erase(range.first, range.second);
    return;
  }
  // Otherwise the finding waits in the report set until its threat is confirmed or the run ends.
  report_set_.emplace(threat, FoundItem{kind, path, threat, value_name});
}

void ScanDriver::AddFinding(int kind, const std::string& path, const ThreatRecord* threat,
                            const std::string& value_name, const std::string& image_path) {
  found_->push_back(FoundItem{kind, path, threat, value_name, image_path});
  Count(kTotalFound);
  switch (kind) {
    case kKindProcess: Count(kProcessesInfected); break;
    case kKindObjectDll: Count(kFilesInfected); break;
    case kKindRegistryValue:
    case kKindRegistryKey: Count(kKeysInfected); break;
    case kKindFile:
      Count(kFilesInfected);
      // A DLL is listed both as a file and as an object/DLL.
      if (EqualsNoCase(ExtensionOf(path), "dll")) Report(kKindObjectDll, path, threat);
      break;
    case kKindFolder: Count(kFoldersInfected); break;
    case kKindCookie: Count(kCookiesInfected); break;
    default: break;
  }
}
