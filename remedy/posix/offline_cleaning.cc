#include "remedy/posix/offline_cleaning.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/env.h"
#include "base/posix/host_name.h"
#include "db/item_kind.h"
#include "remedy/log_file.h"
#include "remedy/posix/offline_remedy_host.h"
#include "db/path_variables.h"
#include "scan/posix/offline_registry_store.h"
#include "scan/posix/offline_volume.h"
#include "scan/registry_name.h"

namespace {

// The program's folder on the volume, its main program, and the folders of
// a cleaning below it.
const char kProgramFolderName[] = "Quellix Free";
const char kProgramFile[] = "quellix.exe";
const char kQuarantineFolderName[] = "Quarantine";
const char kHiveCopyFolderName[] = "Hives";

bool IsHostFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The host folder name below parent, matched as NTFS matches names, made
// when it is missing; empty when it cannot be made or is a link (what is
// put there would land wherever it points).
std::string SubFolder(const std::string& parent, const std::string& name) {
  std::string found = MatchHostName(parent, name);
  const std::string folder = parent + "/" + (found.empty() ? name : found);
  return MakeHostFolder(folder, 0755) ? folder : std::string();
}

// Whether the outcome says that a change of the finding's was made.
bool Done(CleaningOutcome outcome) {
  return outcome == CleaningOutcome::kRemoved || outcome == CleaningOutcome::kQuarantined;
}

}  // namespace

OfflineCleaner::OfflineCleaner(const OfflineCleaningOptions& options, OfflineVolume* volume,
                               FindingQuarantine* quarantine, std::FILE* err)
    : options_(options), volume_(volume), quarantine_(quarantine), err_(err) {}

OfflineCleaner::~OfflineCleaner() = default;

bool OfflineCleaner::FindPlaces(const PathVariableTable& folders, std::string* error) {
  // The program installed on the volume: its folder under Program Files.
  std::vector<std::string> candidates;
  if (!folders.Slot(kSlotProgramFiles).empty()) candidates.push_back(folders.Slot(kSlotProgramFiles));
  candidates.push_back("C:\\Program Files (x86)");
  candidates.push_back("C:\\Program Files");
  std::string program_host;
  for (const std::string& program_files : candidates) {
    const std::string folder = program_files + "\\" + kProgramFolderName;
    if (volume_->HostPath(folder + "\\" + kProgramFile).empty()) continue;
    program_folder_ = folder;
    program_host = volume_->HostPath(folder);
    break;
  }

  if (!options_.quarantine_dir.empty()) {
    std::string dir = options_.quarantine_dir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (!IsHostFolder(dir)) {
      *error = "--quarantine-dir " + options_.quarantine_dir + " is not a folder";
      return false;
    }
    // The quarantine files, and beside them the removal log; the hive
    // copies in a folder of their own.
    quarantine_folder_ = dir + "/";
    log_folder_ = dir + "/";
    copy_folder_ = dir + "/" + kHiveCopyFolderName;
    return true;
  }
  // Without the program nor a folder there is no place to clean to; that
  // matters only once something was found (see Run).
  if (program_host.empty()) return true;
  program_host_ = program_host;
  // The log folders come with the installation: a missing one means no log,
  // and then nothing is removed.
  const std::string log = volume_->HostPath(program_folder_ + "\\" + kRemoveLogFolder);
  log_folder_ = (log.empty() ? program_host + "/Log/Remove" : log) + "/";
  copy_folder_ = program_host + "/" + kHiveCopyFolderName;
  return true;
}

bool OfflineCleaner::AddPass(int profile, const std::string& user, const FoundList& found,
                             const PathVariableTable& folders, std::string* error) {
  if (passes_.empty() && !FindPlaces(folders, error)) return false;
  Pass pass;
  pass.profile = profile;
  pass.user = user;
  for (const FoundItem& item : found)
    pass.found.emplace_back(item.kind, item.path, nullptr, item.value_name, item.image_path);
  pass.places = std::make_unique<ProtectedPlaces>(folders, program_folder_);
  passes_.push_back(std::move(pass));
  return true;
}

CleaningPlace OfflineCleaner::PlaceOf(size_t index, OfflineRegistryStore* store, RemedyHost* host) {
  store->SetCurrentUser(passes_[index].profile, index == 0);
  CleaningPlace place;
  place.env = Env::Default();
  place.registry = store;
  place.host = host;
  place.places = passes_[index].places.get();
  place.log_folder = log_folder_;
  place.quarantine_folder = quarantine_folder_;
  place.quarantine = quarantine_;
  return place;
}

void OfflineCleaner::CheckWritten(size_t index, OfflineRegistryStore* store) {
  Pass& pass = passes_[index];
  store->SetCurrentUser(pass.profile, index == 0);
  for (size_t i = 0; i < pass.found.size() && i < pass.actions.size(); ++i) {
    const FoundItem& item = pass.found[i];
    CleaningAction& action = pass.actions[i];
    if (!Done(action.outcome)) continue;
    std::string why;
    if (item.kind == kKindRegistryValue) {
      const RegistryValueName value = ValueOfFinding(item);
      why = store->UnwrittenValue(value.key, value.name);
    } else if (item.kind == kKindRegistryKey) {
      why = store->UnwrittenKey(item.path);
    }
    if (!why.empty()) action = {CleaningOutcome::kFailed, why};
  }
}

bool OfflineCleaner::Run(std::string* error) {
  if (!AnythingFound()) return true;
  if (!program_host_.empty() && quarantine_folder_.empty()) {
    // The program's quarantine folder, made when it is missing, and only
    // when something is to go into it (never on a dry run).
    if (options_.mode == OfflineCleaningOptions::kQuarantine && !options_.dry_run) {
      const std::string quarantine = SubFolder(program_host_, kQuarantineFolderName);
      if (quarantine.empty()) {
        *error = "the quarantine folder in " + program_folder_ + " cannot be made (" + std::strerror(errno) +
                 "): nothing is quarantined";
        return false;
      }
      quarantine_folder_ = quarantine + "/";
    }
  } else if (quarantine_folder_.empty()) {
    *error = std::string(kProgramFolderName) + " is not installed on the volume (no Program Files\\" +
             kProgramFolderName + "\\" + kProgramFile +
             "): give a folder for the quarantine, the removal log and the copies of the hives with "
             "--quarantine-dir DIR; nothing is removed or quarantined";
    return false;
  }
  HiveEditRules rules;
  rules.volume_root = volume_->HostPath("C:\\");
  rules.copy_folder = copy_folder_;
  OfflineRegistryStore store(volume_, rules);
  OfflineRemedyHost host(volume_->WindowsFolder(), err_, "quellix-scan: ");
  const CleaningMode mode =
      options_.mode == OfflineCleaningOptions::kQuarantine ? CleaningMode::kQuarantine : CleaningMode::kRemove;
  for (size_t i = 0; i < passes_.size(); ++i) {
    if (passes_[i].found.empty()) continue;
    if (!RunCleaning(PlaceOf(i, &store, &host), mode, passes_[i].found, options_.dry_run, &passes_[i].actions,
                     error)) {
      // Whatever an earlier pass changed is still written.
      std::vector<std::string> ignored;
      store.Commit(&ignored);
      return false;
    }
  }
  if (options_.dry_run) {
    store.SetCurrentUser(-1, true);
    return true;
  }
  std::vector<std::string> problems = store.Refusals();
  store.Commit(&problems);
  if (err_ != nullptr) {
    for (const std::string& line : problems) std::fprintf(err_, "quellix-scan: %s\n", line.c_str());
    for (const std::string& copy : store.Copies())
      std::fprintf(err_, "quellix-scan: the hive as it was is kept in %s\n", copy.c_str());
  }
  for (size_t i = 0; i < passes_.size(); ++i) CheckWritten(i, &store);
  // The volume's registry shows the machine again, as after the scan.
  store.SetCurrentUser(-1, true);
  return true;
}

bool OfflineCleaner::AnythingLeft() const {
  for (const Pass& pass : passes_)
    for (const CleaningAction& action : pass.actions)
      if (!Done(action.outcome)) return true;
  return false;
}

bool OfflineCleaner::AnythingFound() const {
  for (const Pass& pass : passes_)
    if (!pass.found.empty()) return true;
  return false;
}
