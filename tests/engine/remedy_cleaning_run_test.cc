// One cleaning run over a memory Env, a memory registry, a recording host
// and the vault's quarantine job: each finding's outcome is what the engine
// did with it, and a run that cannot start changes nothing.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/item_kind.h"
#include "remedy/cleaning_run.h"
#include "scan/memory_registry.h"
#include "tests/engine/remedy_test_env.h"
#include "vault/quarantine_cleaning.h"

namespace {

using remedytest::FakeHost;
using remedytest::MemoryEnv;

const char kLogFolder[] = "C:\\Program\\Log\\Remove\\";
const char kVault[] = "C:\\Program\\Quarantine\\";
const char kRun[] = "HKEY_CURRENT_USER\\Software\\Run";
const char kLocked[] = "HKEY_CURRENT_USER\\Software\\Locked";

// The system a run cleans: a file, a folder, values and keys, and a key the
// user may not change.
struct Machine {
  Machine() : progress_(nullptr, "", ""), quarantine_(&progress_) {
    env_.AddFolder(kLogFolder);
    env_.AddFolder(kVault);
    env_.AddFile("C:\\evil.exe", "MZ");
    env_.AddFile("C:\\EvilDir\\a.dat", "a");
    registry_.SetValue(kRun, "Pest", "C:\\evil.exe");
    registry_.SetValue(std::string(kRun) + "\\PestKey", "x", "y");
    registry_.SetValue(kLocked, "v", "x");
    registry_.SetValue(std::string(kLocked) + "\\Sub", "w", "x");
    registry_.Protect(kLocked);
    place_.env = &env_;
    place_.registry = &registry_;
    place_.host = &host_;
    place_.log_folder = kLogFolder;
    place_.quarantine_folder = kVault;
    place_.quarantine = &quarantine_;
  }

  MemoryEnv env_;
  MemoryRegistry registry_;
  FakeHost host_;
  QuarantineLines progress_;
  JobQuarantine quarantine_;
  CleaningPlace place_;
};

class CleaningRunTest : public ::testing::Test, public Machine {};

// Each kind through both modes: the outcome, and why where it stays.
TEST_F(CleaningRunTest, EachOutcomeIsWhatTheEngineDid) {
  const FoundList found = {
      FoundItem(kKindRegistryValue, std::string(kRun) + "\\Pest", nullptr, "Pest"),
      FoundItem(kKindRegistryValue, std::string(kLocked) + "\\v", nullptr, "v"),
      FoundItem(kKindRegistryKey, std::string(kLocked) + "\\Sub", nullptr),
      FoundItem(kKindRegistryKey, "HKEY_CURRENT_USER", nullptr),
      FoundItem(kKindRegistryKey, std::string(kRun) + "\\PestKey", nullptr),
      FoundItem(kKindFile, "C:\\evil.exe", nullptr),
      FoundItem(kKindFolder, "C:\\EvilDir", nullptr),
  };
  struct Case {
    CleaningMode mode;
    std::vector<std::string> outcomes;  // "outcome" or "outcome: why"
    size_t quarantine_files;
  } cases[] = {
      {CleaningMode::kRemove,
       {"removed", "failed: error 5", "failed: error 5", "failed: error 5", "removed", "removed", "removed"},
       0},
      {CleaningMode::kQuarantine,
       {"quarantined", "failed: error 5", "failed: error 5", "failed: a whole hive is never quarantined",
        "quarantined", "quarantined", "failed: a folder is not quarantined (--remove deletes it)"},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode == CleaningMode::kRemove ? "remove" : "quarantine");
    Machine fresh;
    std::vector<CleaningAction> actions;
    std::string error;
    ASSERT_TRUE(RunCleaning(fresh.place_, c.mode, found, false, &actions, &error)) << error;
    std::vector<std::string> got;
    for (const CleaningAction& a : actions)
      got.push_back(CleaningOutcomeName(a.outcome) + (a.why.empty() ? "" : ": " + a.why));
    EXPECT_EQ(got, c.outcomes);
    // What stays is still there, whole; nothing of it went into the quarantine.
    uint32_t type = 0;
    std::string data;
    EXPECT_TRUE(fresh.registry_.GetValue(kLocked, "v", &type, &data));
    EXPECT_TRUE(fresh.registry_.HasKey(std::string(kLocked) + "\\Sub"));
    EXPECT_EQ(fresh.env_.FilesIn(kVault).size(), c.quarantine_files);
  }
}

// A run that cannot start says why once, gives no actions and changes
// nothing; a dry run changes nothing either.
TEST_F(CleaningRunTest, NothingChangesWithoutALogOrAQuarantineOrInADryRun) {
  const FoundList found = {FoundItem(kKindFile, "C:\\evil.exe", nullptr),
                           FoundItem(kKindRegistryValue, std::string(kRun) + "\\Pest", nullptr, "Pest")};
  struct Case {
    const char* name;
    CleaningMode mode;
    bool dry_run;
    const char* log_folder;
    const char* vault;
    bool quarantine;
    std::string error;  // "" when the run goes
    std::vector<CleaningOutcome> outcomes;
  } cases[] = {
      {"no log folder", CleaningMode::kRemove, false, "C:\\NoLog\\", kVault, true,
       "the removal log cannot be made in C:\\NoLog\\: nothing was removed", {}},
      {"no quarantine folder", CleaningMode::kQuarantine, false, kLogFolder, "C:\\NoVault\\", true,
       "there is no quarantine folder C:\\NoVault\\: nothing was quarantined", {}},
      {"no quarantine", CleaningMode::kQuarantine, false, kLogFolder, kVault, false,
       "there is no quarantine: nothing was quarantined", {}},
      {"dry removal", CleaningMode::kRemove, true, "C:\\NoLog\\", kVault, true, "",
       {CleaningOutcome::kWouldRemove, CleaningOutcome::kWouldRemove}},
      {"dry quarantine", CleaningMode::kQuarantine, true, kLogFolder, "C:\\NoVault\\", true, "",
       {CleaningOutcome::kWouldQuarantine, CleaningOutcome::kWouldQuarantine}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CleaningPlace place = place_;
    place.log_folder = c.log_folder;
    place.quarantine_folder = c.vault;
    if (!c.quarantine) place.quarantine = nullptr;
    std::vector<CleaningAction> actions;
    std::string error;
    EXPECT_EQ(RunCleaning(place, c.mode, found, c.dry_run, &actions, &error), c.error.empty());
    EXPECT_EQ(error, c.error);
    std::vector<CleaningOutcome> outcomes;
    for (const CleaningAction& a : actions) outcomes.push_back(a.outcome);
    EXPECT_EQ(outcomes, c.outcomes);
    EXPECT_EQ(env_.Data("C:\\evil.exe"), "MZ");
    uint32_t type = 0;
    std::string data;
    EXPECT_TRUE(registry_.GetValue(kRun, "Pest", &type, &data));
    EXPECT_TRUE(env_.FilesIn(kVault).empty());
    EXPECT_TRUE(env_.FilesIn(kLogFolder).empty());
  }
}

}  // namespace
