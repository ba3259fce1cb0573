// ScanDriver runs one scan: processes, cookies, registry roots and folders of
// the scan options, with the steps every scanner shares (count, ignore check,
// look-up, report with confirmation). A scan thread calls Run; an observer
// thread may call CopyStatus at any time and the UI thread RequestStop.
#ifndef QX_SCAN_SCAN_DRIVER_H_
#define QX_SCAN_SCAN_DRIVER_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "scan/directory_source.h"
#include "scan/found_item.h"
#include "scan/registry_source.h"
#include "scan/scan_status.h"

class IgnoreCheck;
class ReadAheadPool;
class CThreatDatabase;
class CItemIndex;
class Env;
class ScanPlatform;
struct ScanOptions;
struct ThreatRecord;

// Orders threats as the database loaded them; threats the database does not
// hold come after, by address.
class ThreatOrder {
 public:
  explicit ThreatOrder(const std::unordered_map<const ThreatRecord*, size_t>* rank = nullptr)
      : rank_(rank) {}
  bool operator()(const ThreatRecord* a, const ThreatRecord* b) const;

 private:
  const std::unordered_map<const ThreatRecord*, size_t>* rank_;
};

// The withheld findings, by threat; findings of one threat in the order they
// were withheld.
using ReportSet = std::multimap<const ThreatRecord*, FoundItem, ThreatOrder>;

// What the scan does with its withheld findings when it ends unstopped.
class ScanReportHook {
 public:
  virtual ~ScanReportHook() = default;
  // Runs on the scan thread and returns once the report has been handled;
  // an empty set is expected to return at once.
  virtual void ReportWithheld(const ReportSet& withheld) = 0;
};

struct ScanSetup {
  const CThreatDatabase* database = nullptr;
  const IgnoreCheck* ignoreList = nullptr;  // null: nothing is ignored
  const ScanOptions* options = nullptr;
  ScanPlatform* platform = nullptr;
  Env* env = nullptr;                       // reads files for their MD5 text
  FoundList* found = nullptr;
  ScanReportHook* reportHook = nullptr;     // null: the end-of-scan report does nothing
  // The pauses of the run (100 ms at its start, 1,000 ms after the process
  // scan) that give the page time to show the scan beginning. They change no
  // result; tests and the console tool leave them out.
  bool pauses = true;
  // Threads that list the folder walk's folders and read its files for their
  // MD5 texts ahead of it, the scan thread included: 1 lists each folder and
  // reads each file on the scan thread as the walk comes to it;
  // 0 (the program's choice) adds one worker per processor beyond the first,
  // and at least one. The results are the same whatever the number.
  int threads = 0;
};

class ScanDriver {
 public:
  // Scan areas; the folder walk needs both kAreaFolders and kAreaReport.
  enum Area : uint8_t {
    kAreaCookies = 1,
    kAreaRegistry = 2,
    kAreaFolders = 4,
    kAreaMemory = 8,
    kAreaReport = 32,  // folders and the end-of-scan report
  };
  static constexpr uint8_t kAreaMask = 47;

  // Files larger than this are neither looked up nor counted as ignored.
  static constexpr uint64_t kMaxFileSize = 3000000;

  explicit ScanDriver(const ScanSetup& setup);
  ~ScanDriver();
  ScanDriver(const ScanDriver&) = delete;
  ScanDriver& operator=(const ScanDriver&) = delete;

  // The whole scan; ends with state kScanFinished.
  void Run();

  // From any thread: the scanners stop at their next test, and a pause of
  // the run ends at once.
  void RequestStop();
  bool StopRequested() const { return stop_request_.load() != 0; }

  // From any thread: the counters and, under the lock, the current item.
  void CopyStatus(ScanStatus* status) const;

  // After Run: the findings withheld for want of confirmation.
  const ReportSet& report_set() const { return report_set_; }

  // --- The scanners, as Run calls them ---
  void ScanProcesses();
  void ScanCookies();
  void WalkRegistry(RegKey key, const std::string& display_name);
  void WalkFolder(const std::string& folder);

  // --- Steps shared by the scanners ---
  void Announce(const std::string& item);
  // True once the stop request is set; then state becomes kScanStopped.
  bool IsStopped();
  // Lists the finding, or withholds it until its threat is confirmed.
  // value_name: a registry value's own name (see FoundItem).
  // image_path: a process's executable (see FoundItem).
  void Report(int kind, const std::string& path, const ThreatRecord* threat,
              const std::string& value_name = std::string(), const std::string& image_path = std::string());

 private:
  enum Counter {
    kTotalScanned, kTotalIgnored, kTotalFound, kFoldersProcessed, kFoldersInfected,
    kFilesProcessed, kFilesInfected, kKeysProcessed, kKeysInfected, kCookiesProcessed,
    kCookiesInfected, kProcessesProcessed, kProcessesInfected, kCounterCount
  };

  void Count(Counter c) { counters_[c].fetch_add(1, std::memory_order_relaxed); }
  void Pause(int milliseconds);
  bool Ignored(const std::string& path) const;
  // Index look-up; a match with the heuristic threat while the heuristic is
  // off counts as no match.
  const ThreatRecord* FindPath(const CItemIndex& index, const std::string& candidate,
                               const std::string& md5) const;
  void AddFinding(int kind, const std::string& path, const ThreatRecord* threat,
                  const std::string& value_name = std::string(), const std::string& image_path = std::string());
  void CheckFolder(const std::string& path);
  // Whether the pool is to read a file of a listed folder for its MD5 text.
  bool WantsText(const std::string& path, const DirEntry& entry) const;
  // Whether the file's MD5 text can decide its look-up in index B.
  bool NeedsMd5(const std::string& path) const;
  // queued: the pool holds the file's text.
  void CheckFile(const std::string& path, uint64_t size, bool queued);
  void ScanCookieFolder(const std::string& folder);
  void CheckCookie(const std::string& name, const std::string& path);

  const CThreatDatabase* db_;
  const IgnoreCheck* ignore_;
  const ScanOptions* options_;
  ScanPlatform* platform_;
  Env* env_;
  FoundList* found_;
  ScanReportHook* hook_;
  bool pauses_;
  int threads_;
  std::unique_ptr<ReadAheadPool> read_ahead_;  // during the folder walks, with workers
  uint8_t area_mask_ = kAreaMask;

  std::atomic<int32_t> stop_request_{0};
  std::mutex pause_mu_;  // with pause_cv_: wakes a pause on the stop request
  std::condition_variable pause_cv_;
  std::unordered_map<const ThreatRecord*, size_t> threat_rank_;
  ReportSet report_set_;
  std::set<const ThreatRecord*> confirmed_;

  mutable std::mutex item_mu_;  // guards current_item_
  std::string current_item_;
  std::atomic<int32_t> state_{0};
  std::atomic<int32_t> counters_[kCounterCount];

  int32_t heuristic_level_ = 0;
  const ThreatRecord* heuristic_threat_ = nullptr;
};

#endif  // QX_SCAN_SCAN_DRIVER_H_
