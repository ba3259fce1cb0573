// The cleaning of a volume that is not running, over a volume the test lays
// out with hives of its own: a registry finding is removed or quarantined
// only when its hive was written, and fails with the reason otherwise.
// Native only: hives through libhivex.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/posix/drive_map.h"
#include "db/item_kind.h"
#include "remedy/posix/offline_cleaning.h"
#include "db/path_variables.h"
#include "scan/posix/hive_file.h"
#include "scan/posix/offline_volume.h"
#include "tests/engine/hive_fixture.h"
#include "vault/quarantine_cleaning.h"

namespace {

namespace fs = std::filesystem;

const char kSoftware[] = "/WINDOWS/system32/config/SOFTWARE";
const char kPestValue[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\BadWare\\Settings\\On";
const char kPestKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Pest";

// The vault's quarantine, with another program writing the SOFTWARE hive
// once the items are in: the hive then no longer is what was changed.
class WrittenMeanwhile : public FindingQuarantine {
 public:
  WrittenMeanwhile(FindingQuarantine* base, std::string hive) : base_(base), hive_(std::move(hive)) {}
  std::string Refusal(const FoundItem& finding) override { return base_->Refusal(finding); }
  std::vector<CleaningAction> Quarantine(const CleaningPlace& place,
                                         const std::vector<const FoundItem*>& findings) override {
    std::vector<CleaningAction> actions = base_->Quarantine(place, findings);
    fs::last_write_time(hive_, fs::last_write_time(hive_) + std::chrono::hours(1));
    return actions;
  }

 private:
  FindingQuarantine* base_;
  std::string hive_;
};

// A volume with the program installed, a file and the SOFTWARE hive with a
// value and a key to clean and a key to keep; drive C: while it lives.
class Volume {
 public:
  Volume() {
    char pattern[] = "/tmp/qxcleanXXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ + "/WINDOWS/system32/config");
    fs::create_directories(root_ + "/Program Files/Quellix Free/Log/Remove");
    std::ofstream(root_ + "/Program Files/Quellix Free/quellix.exe") << "MZ";
    std::ofstream(root_ + "/WINDOWS/evil.dll") << "MZ";
    hivetest::HiveWriter software(root_ + kSoftware);
    hivetest::HiveWriter system(root_ + "/WINDOWS/system32/config/SYSTEM");
    EXPECT_TRUE(software.Dword("BadWare\\Settings", "On", 1));
    EXPECT_TRUE(software.Dword("Pest\\Sub", "x", 1));
    EXPECT_TRUE(software.Dword("Good", "y", 1));
    EXPECT_TRUE(system.Dword("Select", "Current", 1));
    EXPECT_TRUE(software.Commit() && system.Commit());
    ProcessDriveMap().Add('C', root_);
  }
  ~Volume() {
    ProcessDriveMap().Remove('C');
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // What the SOFTWARE hive on the volume holds of the findings.
  std::string HiveHolds() {
    std::string error;
    std::unique_ptr<HiveFile> hive = HiveFile::Open(root_ + kSoftware, "SOFTWARE", &error);
    if (!hive) return error;
    std::string holds;
    if (hive->Find(hive->Root(), "BadWare\\Settings") != 0) {
      std::vector<HiveValue> values;
      hive->Values(hive->Find(hive->Root(), "BadWare\\Settings"), &values);
      if (!values.empty()) holds += "value ";
    }
    if (hive->Find(hive->Root(), "Pest") != 0) holds += "key ";
    if (hive->Find(hive->Root(), "Good") != 0) holds += "good";
    return holds;
  }

  std::string root_;
};

TEST(OfflineCleaningTest, RegistryFindingsAreDoneOnlyWhenTheirHiveIsWritten) {
  const std::string changed = "C:\\WINDOWS\\system32\\config\\SOFTWARE was changed by someone else since it was "
                              "read: it is not changed";
  struct Case {
    const char* name;
    OfflineCleaningOptions::Mode mode;
    bool written_meanwhile;
    std::vector<std::string> outcomes;  // value, key, file: "outcome" or "outcome: why"
    std::string hive_holds;
  } cases[] = {
      {"removed", OfflineCleaningOptions::kRemove, false, {"removed", "removed", "removed"}, "good"},
      {"quarantined", OfflineCleaningOptions::kQuarantine, false, {"quarantined", "quarantined", "quarantined"},
       "good"},
      {"hive written by another meanwhile", OfflineCleaningOptions::kQuarantine, true,
       {"failed: " + changed, "failed: " + changed, "quarantined"}, "value key good"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Volume volume;
    std::vector<std::string> problems;
    std::string error;
    std::unique_ptr<OfflineVolume> opened = OfflineVolume::Open(volume.root_, &problems, &error);
    ASSERT_TRUE(opened != nullptr) << error;
    QuarantineLines progress(nullptr, "", "");
    JobQuarantine job(&progress);
    WrittenMeanwhile meanwhile(&job, volume.root_ + kSoftware);
    OfflineCleaningOptions options;
    options.mode = c.mode;
    FindingQuarantine* quarantine = &job;
    if (c.written_meanwhile) quarantine = &meanwhile;
    OfflineCleaner cleaner(options, opened.get(), quarantine, nullptr);
    const FoundList found = {FoundItem(kKindRegistryValue, kPestValue, nullptr, "On"),
                             FoundItem(kKindRegistryKey, kPestKey, nullptr),
                             FoundItem(kKindFile, "C:\\WINDOWS\\evil.dll", nullptr)};
    PathVariableTable folders;
    ASSERT_TRUE(cleaner.AddPass(-1, "", found, folders, &error)) << error;
    ASSERT_TRUE(cleaner.Run(&error)) << error;
    ASSERT_EQ(cleaner.passes().size(), 1u);
    std::vector<std::string> got;
    for (const CleaningAction& a : cleaner.passes()[0].actions)
      got.push_back(CleaningOutcomeName(a.outcome) + (a.why.empty() ? "" : ": " + a.why));
    EXPECT_EQ(got, c.outcomes);
    EXPECT_EQ(volume.HiveHolds(), c.hive_holds);
    EXPECT_EQ(cleaner.AnythingLeft(), c.written_meanwhile);
    EXPECT_FALSE(fs::exists(volume.root_ + "/WINDOWS/evil.dll"));
  }
}

}  // namespace
#endif  // _WIN32
