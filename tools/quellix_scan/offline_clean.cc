#include "tools/quellix_scan/offline_clean.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/env.h"
#include "base/forwarding_env.h"
#include "base/posix/host_name.h"
#include "base/text.h"
#include "db/item_kind.h"
#include "db/path_variables.h"
#include "remedy/item_exists.h"
#include "remedy/log_file.h"
#include "remedy/posix/offline_remedy_host.h"
#include "remedy/registry_items.h"
#include "remedy/removal_engine.h"
#include "scan/posix/offline_registry_store.h"
#include "scan/posix/offline_volume.h"
#include "scan/registry_name.h"
#include "vault/quarantine_item.h"
#include "vault/quarantine_job.h"
#include "vault/quarantine_progress.h"

// The volume's files through the native Env and its drive map, with the
// system's code kept for each deletion it refused, so that a finding left in
// place can say why.
class RecordingEnv : public ForwardingEnv {
 public:
  explicit RecordingEnv(Env* base) : ForwardingEnv(base) {}

  bool RemoveFile(const std::string& path, uint32_t* error) override {
    return Record(path, target()->RemoveFile(path, Code(error)), error);
  }
  bool RemoveFolder(const std::string& path, uint32_t* error) override {
    return Record(path, target()->RemoveFolder(path, Code(error)), error);
  }
  bool MakeWritable(const std::string& path, uint32_t* error) override {
    return Record(path, target()->MakeWritable(path, Code(error)), error);
  }

  // The system's text for the last refusal at path or below it, naming the
  // item refused when it is another; "" when there was none.
  std::string WhyFor(const std::string& path, RemedyHost* host) const {
    const std::string upper = UpperCase(path);
    for (auto it = refusals_.rbegin(); it != refusals_.rend(); ++it) {
      const std::string item = UpperCase(it->first);
      if (item == upper) return host->ErrorText(it->second);
      if (item.size() > upper.size() && item.compare(0, upper.size(), upper) == 0 && item[upper.size()] == '\\')
        return host->ErrorText(it->second) + " (" + it->first + ")";
    }
    return std::string();
  }

 private:
  uint32_t* Code(uint32_t* error) { return error != nullptr ? error : &code_; }
  bool Record(const std::string& path, bool ok, uint32_t* error) {
    if (!ok) refusals_.emplace_back(path, *Code(error));
    return ok;
  }

  uint32_t code_ = 0;
  std::vector<std::pair<std::string, uint32_t>> refusals_;
};

namespace {

// The program's folder on the volume, its main program, and the folders of
// a cleaning below it.
const char kProgramFolderName[] = "Quellix Free";
const char kProgramFile[] = "quellix.exe";
const char kQuarantineFolderName[] = "Quarantine";
const char kHiveCopyFolderName[] = "Hives";

// Nobody cancels a cleaning from the command line; the items that stay are
// judged afterwards by where they are.
class SilentProgress : public QuarantineProgress {
 public:
  void ShowItem(const std::string&, size_t, size_t) override {}
  void SetRange(int) override {}
  void SetPos(int) override {}
  bool Cancelled() const override { return false; }
  void AddFailure(const std::string&) override {}
};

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

bool IsRegistryKind(int kind) { return kind == kKindRegistryKey || kind == kKindRegistryValue; }

}  // namespace

bool TakeOfflineCleaningOptions(int* argc, char** argv, OfflineCleaningOptions* options, std::string* error) {
  bool offline = false;
  for (int i = 1; i < *argc; ++i) offline = offline || std::strcmp(argv[i], "--offline") == 0;
  if (!offline) return true;
  bool dir_given = false;
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--remove" || arg == "--quarantine") {
      OfflineCleaningOptions::Mode mode =
          arg == "--remove" ? OfflineCleaningOptions::kRemove : OfflineCleaningOptions::kQuarantine;
      if (options->mode != OfflineCleaningOptions::kNone && options->mode != mode) {
        *error = "--remove and --quarantine exclude each other";
        return false;
      }
      options->mode = mode;
    } else if (arg == "--quarantine-dir") {
      if (i + 1 >= *argc || argv[i + 1][0] == '\0') {
        *error = "--quarantine-dir needs a folder";
        return false;
      }
      options->quarantine_dir = argv[++i];
      dir_given = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  *argc = kept;
  if (dir_given && options->mode == OfflineCleaningOptions::kNone) {
    *error = "--quarantine-dir goes with --remove or --quarantine";
    return false;
  }
  return true;
}

OfflineCleaner::OfflineCleaner(const OfflineCleaningOptions& options, OfflineVolume* volume, std::FILE* err)
    : options_(options), volume_(volume), err_(err) {}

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

bool OfflineCleaner::Clean(size_t index, OfflineRegistryStore* store, RecordingEnv* env, OfflineRemedyHost* host,
                           std::string* error) {
  Pass& pass = passes_[index];
  store->SetCurrentUser(pass.profile, index == 0);
  if (options_.mode == OfflineCleaningOptions::kRemove) {
    std::vector<RemovalRow> rows;
    for (const FoundItem& item : pass.found) rows.push_back({&item, true});
    RemovalEngine engine(env, store, host);
    engine.SetProtectedPlaces(pass.places.get());
    if (!engine.DeleteChecked(rows, log_folder_).ran) {
      *error = "no removal log can be made in " + log_folder_ + ": nothing is removed";
      return false;
    }
    return true;
  }
  std::vector<QuarantineRequest> requests;
  for (const FoundItem& item : pass.found) {
    const int kind = QuarantineKindOfFinding(item.kind);
    if (kind == 0) continue;
    // A key in a hive that may not be changed is not copied into the
    // quarantine either: it stays whole in one place.
    if (IsRegistryKind(item.kind)) {
      const std::string key = item.kind == kKindRegistryValue ? ValueOfFinding(item).key : item.path;
      RegKey open = 0;
      if (OpenKeyPath(store, key, KeyAccess::kWrite, &open) == kErrorAccessDenied) continue;
      if (open != 0) store->Close(open);
    }
    QuarantineRequest request;
    if (MakeQuarantineRequest(kind, item.path, item.value_name, &request)) requests.push_back(request);
  }
  SilentProgress progress;
  QuarantineJob job(env, store, host, &progress, quarantine_folder_);
  job.SetProtectedPlaces(pass.places.get());
  job.QuarantineAll(std::move(requests));
  return true;
}

void OfflineCleaner::Judge(size_t index, OfflineRegistryStore* store, RecordingEnv* env, OfflineRemedyHost* host) {
  Pass& pass = passes_[index];
  store->SetCurrentUser(pass.profile, index == 0);
  const bool quarantine = options_.mode == OfflineCleaningOptions::kQuarantine;
  for (const FoundItem& item : pass.found) {
    OfflineAction action;
    const std::string& place = item.kind == kKindProcess ? item.image_path : item.path;
    const std::string protection = pass.places->ReasonFor(item.kind, place);
    QuarantineRequest request;
    bool there = false;
    std::string why;
    if (!protection.empty()) {
      action = {"protected", protection};
    } else if (item.kind == kKindProcess) {
      action = {"failed", "processes are not there offline"};
    } else if (quarantine && QuarantineKindOfFinding(item.kind) == 0) {
      action = {"failed", "a folder is not quarantined (--remove deletes it)"};
    } else if (quarantine && !MakeQuarantineRequest(QuarantineKindOfFinding(item.kind), item.path,
                                                   item.value_name, &request)) {
      action = {"failed", "its path is too long for a quarantine file"};
    } else if (item.kind == kKindRegistryValue) {
      const RegistryValueName value = ValueOfFinding(item);
      uint32_t type = 0;
      std::string data;
      there = ReadRegistryValue(store, value, &type, &data);
      if (there) why = store->WhyLeft(value.key, value.name);
    } else if (item.kind == kKindRegistryKey) {
      there = RegistryKeyExists(store, item.path);
      if (there) why = store->WhyLeft(item.path, std::string());
    } else {
      there = ItemExists(env, item.path);
      if (there) why = env->WhyFor(item.path, host);
    }
    if (action.outcome.empty()) {
      if (there) {
        action = {"failed", why.empty() ? std::string(quarantine ? "it could not be quarantined"
                                                                 : "it could not be deleted")
                                        : why};
      } else {
        action = {quarantine ? "quarantined" : "removed", ""};
      }
    }
    pass.actions.push_back(std::move(action));
  }
}

bool OfflineCleaner::Run(std::string* error) {
  if (!AnythingFound()) return true;
  if (!program_host_.empty() && quarantine_folder_.empty()) {
    // The program's quarantine folder, made when it is missing, and only
    // when something is to go into it.
    if (options_.mode == OfflineCleaningOptions::kQuarantine) {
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
  RecordingEnv env(Env::Default());
  OfflineRemedyHost host(volume_->WindowsFolder(), err_, "quellix-scan: ");
  for (size_t i = 0; i < passes_.size(); ++i) {
    if (passes_[i].found.empty()) continue;
    if (!Clean(i, &store, &env, &host, error)) {
      // Whatever an earlier pass changed is still written.
      std::vector<std::string> ignored;
      store.Commit(&ignored);
      return false;
    }
  }
  std::vector<std::string> problems = store.Refusals();
  store.Commit(&problems);
  for (const std::string& line : problems) std::fprintf(err_, "quellix-scan: %s\n", line.c_str());
  for (const std::string& copy : store.Copies())
    std::fprintf(err_, "quellix-scan: the hive as it was is kept in %s\n", copy.c_str());
  for (size_t i = 0; i < passes_.size(); ++i) Judge(i, &store, &env, &host);
  // The volume's registry shows the machine again, as after the scan.
  store.SetCurrentUser(-1, true);
  return true;
}

void OfflineCleaner::Print(std::FILE* out) const {
  for (const Pass& pass : passes_) {
    if (!pass.user.empty()) std::fprintf(out, "user: %s\n", AnsiToUtf8(pass.user).c_str());
    std::fprintf(out, "actions: %zu\n", pass.actions.size());
    for (size_t i = 0; i < pass.actions.size(); ++i) {
      const OfflineAction& action = pass.actions[i];
      std::fprintf(out, "%s\t%s\t%s", action.outcome.c_str(), ItemKindName(pass.found[i].kind),
                   AnsiToUtf8(pass.found[i].path).c_str());
      if (!action.why.empty()) std::fprintf(out, "\t%s", AnsiToUtf8(action.why).c_str());
      std::fprintf(out, "\n");
    }
  }
  std::fflush(out);
}

JsonValue OfflineCleaner::AnnotatedUsers(const JsonValue& users) const {
  JsonValue out = JsonValue::Array();
  for (size_t i = 0; i < users.Items().size(); ++i) {
    JsonValue entry = users.Items()[i];
    const JsonValue* findings = entry.Find("findings");
    if (findings != nullptr) entry.Set("findings", AnnotatedFindings(i, *findings));
    out.Append(std::move(entry));
  }
  return out;
}

JsonValue OfflineCleaner::AnnotatedFindings(size_t pass, const JsonValue& findings) const {
  if (pass >= passes_.size()) return findings;
  JsonValue out = JsonValue::Array();
  const std::vector<OfflineAction>& actions = passes_[pass].actions;
  for (size_t i = 0; i < findings.Items().size(); ++i) {
    JsonValue finding = findings.Items()[i];
    if (i < actions.size()) {
      finding.Set("outcome", actions[i].outcome);
      if (!actions[i].why.empty()) finding.Set("why", AnsiToUtf8(actions[i].why));
    }
    out.Append(std::move(finding));
  }
  return out;
}

bool OfflineCleaner::AnythingLeft() const {
  for (const Pass& pass : passes_)
    for (const OfflineAction& action : pass.actions)
      if (action.outcome != "removed" && action.outcome != "quarantined") return true;
  return false;
}

bool OfflineCleaner::AnythingFound() const {
  for (const Pass& pass : passes_)
    if (!pass.found.empty()) return true;
  return false;
}
