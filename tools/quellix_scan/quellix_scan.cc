// quellix-scan: runs the scan engine from the command line and prints the
// findings, the withheld findings and the counters, as text or JSON.
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "remedy/console_remedy_host.h"
#include "remedy/protected_places.h"
#include "remedy/win/win_remedy_host.h"
#include "db/win/folder_source_win.h"
#include "scan/win/user_profiles.h"
#include "scan/win/win_registry_source.h"
#include "tools/quellix_scan/console_update.h"
#else
#include "base/posix/drive_map.h"
#include "scan/posix/offline_volume.h"
#include "scan/posix/posix_scan_platform.h"
#include "remedy/posix/offline_cleaning.h"
#include "remedy/posix/volume_profiles.h"
#include "tools/quellix_scan/offline_clean.h"
#endif

#include "base/env.h"
#include "base/json.h"
#include "base/text.h"
#include "db/item_kind.h"
#include "db/path_variables.h"
#include "db/threat_database.h"
#include "scan/option_builder.h"
#include "scan/scan_driver.h"
#include "scan/scan_options.h"
#include "scan/scan_platform.h"
#include "remedy/cleaning_run.h"
#include "remedy/profile_passes.h"
#include "remedy/log_file.h"
#include "vault/ignore_list.h"
#include "vault/quarantine_cleaning.h"
#include "vault/quarantine_list.h"
#include "vault/quarantine_path.h"

namespace {

const char kUsage[] =
    "usage: quellix-scan [--db FILE] [--express | --deep | --folder PATH... --registry ROOT...]\n"
    "                    [--cookies] [--memory] [--heuristic] [--ignore-list FILE] [--json]\n"
    "                    [--threads N] [--remove | --quarantine [--dry-run]] [--update] [--all-users]\n"
    "       quellix-scan --update | --list-quarantine [--json] | --restore ID... | --restore all [--json]\n"
#ifndef _WIN32
    "                    [--drive X=DIR]... [--slot NAME=PATH]... [--offline DIR [--user NAME]]\n"
    "                    [--offline DIR (--remove | --quarantine) [--quarantine-dir DIR] [--dry-run]]\n"
#endif
    ;

struct Args {
  std::string db;
  enum { kNone, kExpress, kDeep } method = kNone;
  std::vector<std::string> folders;
  std::vector<std::string> registry;
  bool cookies = false;
  bool memory = false;
  bool heuristic = false;
  bool json = false;
  std::string ignore_list;
  int threads = 0;  // 0: one per processor
  std::vector<std::string> drives;
  std::vector<std::string> slots;
  std::string offline;  // a Windows volume's folder, scanned as drive C:
  std::string user;     // the one profile to scan offline; all when empty
  bool remove = false;      // every finding through the Delete command
  bool quarantine = false;  // every finding through the Quarantine command
  bool dry_run = false;     // only says what --remove or --quarantine would do
  bool update = false;      // the web update first
  bool list_quarantine = false;
  bool restore = false;
  bool all_users = false;   // each profile of the machine as its own user
  std::vector<std::string> restore_ids;  // or the one word "all"

  bool Scans() const {
    return method != kNone || !folders.empty() || !registry.empty() || cookies || memory;
  }
  bool Cleans() const { return remove || quarantine; }
};

// Exit codes, as the README documents them.
constexpr int kExitNothingFound = 0;
constexpr int kExitFound = 1;  // also: --update refused or failed
constexpr int kExitError = 2;
constexpr int kExitOfflineIncomplete = 3;
constexpr int kExitAllHandled = 4;
constexpr int kExitSomethingLeft = 5;

int Fail(const std::string& reason) {
  std::fprintf(stderr, "quellix-scan: %s\n", reason.c_str());
  return kExitError;
}

void Warn(const std::string& line) { std::fprintf(stderr, "quellix-scan: %s\n", line.c_str()); }


// The options that only switch something on, and what they switch.
bool Args::*const* FlagOf(const std::string& arg) {
  static const struct {
    const char* name;
    bool Args::*flag;
  } kFlags[] = {{"--cookies", &Args::cookies},       {"--memory", &Args::memory},
                {"--heuristic", &Args::heuristic},   {"--json", &Args::json},
                {"--remove", &Args::remove},         {"--quarantine", &Args::quarantine},
                {"--dry-run", &Args::dry_run},       {"--update", &Args::update},
                {"--list-quarantine", &Args::list_quarantine}, {"--all-users", &Args::all_users}};
  for (const auto& entry : kFlags) {
    if (arg == entry.name) return &entry.flag;
  }
  return nullptr;
}

// False with a reason for bad usage.
bool ParseArgs(int argc, char** argv, Args* args, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) {
        *error = arg + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    std::string v;
    bool Args::*const* flag = FlagOf(arg);
    if (flag != nullptr) {
      args->**flag = true;
    } else if (arg == "--db") {
      if (!value(&args->db)) return false;
    } else if (arg == "--express" || arg == "--deep") {
      if (args->method != Args::kNone) {
        *error = "--express and --deep exclude each other";
        return false;
      }
      args->method = arg == "--express" ? Args::kExpress : Args::kDeep;
    } else if (arg == "--folder") {
      if (!value(&v)) return false;
      if (v.empty()) {
        *error = "--folder needs a folder or a drive such as C:";
        return false;
      }
      args->folders.push_back(v);
    } else if (arg == "--registry") {
      if (!value(&v)) return false;
      args->registry.push_back(v);
    } else if (arg == "--ignore-list") {
      if (!value(&args->ignore_list)) return false;
    } else if (arg == "--threads") {
      if (!value(&v)) return false;
      // 1 to 64, written in plain decimal digits.
      bool digits = !v.empty() && v.size() <= 2 && v.find_first_not_of("0123456789") == std::string::npos;
      int n = digits ? std::stoi(v) : 0;
      if (n < 1 || n > 64) {
        *error = "--threads needs a number from 1 to 64, not " + v;
        return false;
      }
      args->threads = n;
    } else if (arg == "--restore") {
      if (args->restore) {
        *error = "--restore is given once, with every ID after it";
        return false;
      }
      args->restore = true;
      while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) args->restore_ids.push_back(argv[++i]);
      if (args->restore_ids.empty()) {
        *error = "--restore needs the IDs that --list-quarantine prints, or all";
        return false;
      }
#ifndef _WIN32
    } else if (arg == "--drive") {
      if (!value(&v)) return false;
      args->drives.push_back(v);
    } else if (arg == "--slot") {
      if (!value(&v)) return false;
      args->slots.push_back(v);
    } else if (arg == "--offline") {
      if (!value(&args->offline)) return false;
      if (args->offline.empty()) {
        *error = "--offline needs the folder of a Windows volume";
        return false;
      }
    } else if (arg == "--user") {
      if (!value(&args->user)) return false;
#endif
    } else {
      *error = "unknown argument " + arg;
      return false;
    }
  }
  if (args->method != Args::kNone && (!args->folders.empty() || !args->registry.empty())) {
    *error = "--folder and --registry go without --express and --deep";
    return false;
  }
  if (args->remove && args->quarantine) {
    *error = "--remove and --quarantine exclude each other";
    return false;
  }
  if (args->dry_run && !args->Cleans()) {
    *error = "--dry-run goes with --remove or --quarantine";
    return false;
  }
  if (args->list_quarantine || args->restore) {
    const char* name = args->restore ? "--restore" : "--list-quarantine";
    if (args->list_quarantine && args->restore) {
      *error = "--list-quarantine and --restore exclude each other";
      return false;
    }
    if (args->Scans() || args->Cleans() || args->update || args->heuristic || !args->ignore_list.empty() ||
        !args->db.empty() || args->threads != 0 || !args->offline.empty()) {
      *error = std::string(name) + " goes without a scan, its options, --remove, --quarantine and --update";
      return false;
    }
    if (args->restore) {
      bool all = false;
      for (const std::string& id : args->restore_ids) all = all || EqualsNoCase(id, "all");
      if (all && args->restore_ids.size() > 1) {
        *error = "--restore all goes without IDs";
        return false;
      }
    }
    return true;
  }
  if (!args->Scans()) {
    if (args->update && !args->Cleans()) return true;
    *error = args->Cleans() ? "--remove and --quarantine go after a scan" : "nothing to scan";
    return false;
  }
  if (!args->user.empty() && args->offline.empty()) {
    *error = "--user goes with --offline";
    return false;
  }
  if (args->all_users && !args->offline.empty()) {
    *error = "--offline scans every profile already (--user names one)";
    return false;
  }
  for (const std::string& drive : args->drives) {
    if (!args->offline.empty() && !drive.empty() && (drive[0] == 'C' || drive[0] == 'c')) {
      *error = "--offline is drive C: already; --drive gives the other letters";
      return false;
    }
  }
  return true;
}

// Reads the ignore list without the program's start-up rules: a damaged file
// is refused, never deleted.
bool LoadIgnoreList(const std::string& file, CIgnoreList* list, std::string* error) {
  std::string image;
  if (!Env::Default()->ReadFileToString(file, &image)) {
    *error = "cannot read the ignore list " + file;
    return false;
  }
  std::vector<IgnoreEntry> entries;
  size_t skipped = 0;
  switch (ReadIgnoreImage(image, &entries, "", &skipped)) {
    case IgnoreImageStatus::kOk:
      if (skipped == 0) break;
      *error = "the ignore list " + file + " is damaged";
      return false;
    case IgnoreImageStatus::kWrongVersion:
      *error = "the ignore list " + file + " has a wrong version";
      return false;
    case IgnoreImageStatus::kCutShort:
      *error = "the ignore list " + file + " is damaged";
      return false;
    case IgnoreImageStatus::kCodecUnavailable:
      *error = "the codec libraries for the ignore list are missing";
      return false;
  }
  for (const IgnoreEntry& entry : entries) list->insert(entry);
  return true;
}

// Paths come from the system in its ANSI code page; threat names are the
// database's own texts, which are stored as Windows-1252 (as quellix-db
// builds and dumps them).
std::string ThreatUtf8(const FoundItem& item) {
  return Cp1252ToUtf8(item.threat != nullptr ? item.threat->name : std::string());
}
std::string PathUtf8(const FoundItem& item) { return AnsiToUtf8(item.path); }

JsonValue FindingJson(const FoundItem& item, const CleaningAction* action = nullptr) {
  JsonValue v = JsonValue::Object();
  v.Set("kind", item.kind);
  v.Set("type", ItemKindName(item.kind));
  v.Set("threat", ThreatUtf8(item));
  v.Set("path", PathUtf8(item));
  if (action != nullptr) {
    v.Set("outcome", CleaningOutcomeName(action->outcome));
    if (!action->why.empty()) v.Set("why", AnsiToUtf8(action->why));
  }
  return v;
}

void PrintFinding(const FoundItem& item) {
  std::printf("%d\t%s\t%s\t%s\n", item.kind, ItemKindName(item.kind), ThreatUtf8(item).c_str(),
              PathUtf8(item).c_str());
}

// One line per finding acted on: outcome TAB type TAB path, and TAB why
// where there is one.
void PrintActions(const FoundList& found, const std::vector<CleaningAction>& actions) {
  std::printf("actions: %zu\n", actions.size());
  for (size_t i = 0; i < actions.size() && i < found.size(); ++i) {
    std::printf("%s\t%s\t%s", CleaningOutcomeName(actions[i].outcome), ItemKindName(found[i].kind),
                PathUtf8(found[i]).c_str());
    if (!actions[i].why.empty()) std::printf("\t%s", AnsiToUtf8(actions[i].why).c_str());
    std::printf("\n");
  }
}

JsonValue ResultsJson(const FoundList& found, const ReportSet& withheld, const ScanStatus& status,
                      const std::vector<CleaningAction>* actions) {
  JsonValue doc = JsonValue::Object();
  JsonValue findings = JsonValue::Array();
  for (size_t i = 0; i < found.size(); ++i)
    findings.Append(FindingJson(found[i], actions != nullptr && i < actions->size() ? &(*actions)[i] : nullptr));
  JsonValue held = JsonValue::Array();
  for (const auto& entry : withheld) held.Append(FindingJson(entry.second));
  JsonValue counters = JsonValue::Object();
  for (int i = 0; i < kScanCounterCount; ++i)
    counters.Set(ScanCounterName(i), ScanCounterValue(status, i));
  doc.Set("findings", std::move(findings));
  doc.Set("withheld", std::move(held));
  doc.Set("status", std::move(counters));
  return doc;
}

void PrintResults(const FoundList& found, const ReportSet& withheld, const ScanStatus& status,
                  const std::vector<CleaningAction>* actions) {
  std::printf("findings: %zu\n", found.size());
  for (const FoundItem& item : found) PrintFinding(item);
  std::printf("withheld: %zu\n", withheld.size());
  for (const auto& entry : withheld) PrintFinding(entry.second);
  for (int i = 0; i < kScanCounterCount; ++i)
    std::printf("%s: %d\n", ScanCounterName(i), static_cast<int>(ScanCounterValue(status, i)));
  if (actions != nullptr) PrintActions(found, *actions);
}

// Acts on the findings of a scan (withheld ones are not among them) before
// they are printed; false with *error when it could not act at all.
using CleanStep =
    std::function<bool(const FoundList& found, std::vector<CleaningAction>* actions, std::string* error)>;

// How a scan and its cleaning went.
struct ScanRun {
  bool found = false;
  bool error = false;  // the cleaning could not run: said on standard error
  bool left = false;   // some finding stays, for now or for good
};

// Runs one scan, then the cleaning when there is one; the findings (with
// what became of each), the withheld findings and the counters are printed
// (text) or added to *json_doc, and the findings are kept in *keep when it is
// given.
ScanRun RunScan(CThreatDatabase* db, CIgnoreList* ignore_list, ScanOptions* options, ScanPlatform* platform,
                const Args& args, JsonValue* json_doc, const CleanStep& clean = nullptr,
                FoundList* keep = nullptr) {
  SetHeuristicLevelSetting(args.heuristic ? 1 : 0);
  FoundList found;
  ScanSetup setup;
  setup.database = db;
  setup.ignoreList = ignore_list;
  setup.options = options;
  setup.platform = platform;
  setup.env = Env::Default();
  setup.found = &found;
  setup.reportHook = nullptr;  // nothing interactive: the withheld findings are printed
  setup.pauses = false;
  setup.threads = args.threads;
  ScanDriver driver(setup);
  driver.Run();

  ScanStatus status;
  driver.CopyStatus(&status);
  ScanRun run;
  run.found = !found.empty();
  std::vector<CleaningAction> actions;
  const bool cleaned = clean != nullptr && run.found;
  if (cleaned) {
    std::string error;
    if (!clean(found, &actions, &error)) {
      Fail(error);
      run.error = true;
      return run;
    }
    for (const CleaningAction& action : actions) run.left = run.left || LeavesSomething(action.outcome);
  }
  const std::vector<CleaningAction>* shown = cleaned ? &actions : nullptr;
  if (json_doc != nullptr) {
    *json_doc = ResultsJson(found, driver.report_set(), status, shown);
  } else {
    PrintResults(found, driver.report_set(), status, shown);
  }
  std::fflush(stdout);
  if (keep != nullptr) keep->swap(found);
  return run;
}

// The scan options the command line asks for on the platform; false with
// *error for a registry root that does not open.
bool OptionsOf(const Args& args, ScanPlatform* platform, ScanOptions* options, std::string* error) {
  if (args.method == Args::kExpress) {
    BuildExpressOptions(platform, options);
  } else if (args.method == Args::kDeep) {
    BuildDeepOptions(platform, options);
  } else {
    for (const std::string& root : args.registry) {
      if (!AddRegistryRoot(platform, root, options)) {
        options->Clear();
        *error = "the registry key " + root + " does not open";
        return false;
      }
    }
    options->folders = args.folders;
  }
  if (args.cookies) options->scanCookies = true;
  if (args.memory) options->scanMemory = true;
  return true;
}

#ifndef _WIN32
// The folder variables of a volume with those given by --slot in front.
class SlotOverrides : public FolderSource {
 public:
  SlotOverrides(FolderMap* slots, FolderSource* volume) : slots_(slots), volume_(volume) {}
  bool ReadString(RegistryRoot root, const std::string& key, const std::string& value,
                  std::string* out) override {
    return slots_->ReadString(root, key, value, out) || volume_->ReadString(root, key, value, out);
  }
  std::string WindowsFolder() override {
    std::string folder = slots_->WindowsFolder();
    return folder.empty() ? volume_->WindowsFolder() : folder;
  }
  std::string SystemFolder() override {
    std::string folder = slots_->SystemFolder();
    return folder.empty() ? volume_->SystemFolder() : folder;
  }
  std::string OtherViewFolder(PathSlot slot) override { return volume_->OtherViewFolder(slot); }

 private:
  FolderMap* slots_;
  FolderSource* volume_;
};

// Scans a Windows volume that is not running, once for each chosen profile
// as the current user. The first pass scans the whole choice; a later one
// only what belongs to its profile (HKEY_CURRENT_USER, the profile's own
// class registrations, folders not scanned yet, the profile's cookie
// folders). With a cleaning, the findings of every pass are removed or
// quarantined after the last scan. Exit status: 1 when something was found
// (with a cleaning: 4 when all of it went, 5 when something was left), else
// 3 when part of the volume could not be scanned, else 0.
int ScanOffline(const Args& args, FolderMap* slots, CIgnoreList* ignore_list,
                const OfflineCleaningOptions& cleaning) {
  std::vector<std::string> problems;
  std::string error;
  // The volume is confined before anything on it is read.
  ProcessDriveMap().AddConfined('C', args.offline);
  std::unique_ptr<OfflineVolume> volume = OfflineVolume::Open(args.offline, &problems, &error);
  if (!volume) return Fail(error);
  for (const std::string& line : volume->Notes()) Warn(line);
  for (const std::string& line : problems) Warn(line);

  VolumeProfiles profiles(volume.get());
  std::vector<int> passes;
  if (!ChooseProfiles(&profiles, args.user, args.offline, &passes, &error)) return Fail(error);
  if (args.memory || args.method != Args::kNone)
    Warn("processes and memory are not scanned offline: Windows is not running");

  Env* env = Env::Default();
  std::string db_file = args.db.empty() ? env->ProgramFolder() + "vizuz.dat" : args.db;
  QuarantineLines quarantining(stderr, "quellix-scan: ", "quarantining");
  JobQuarantine quarantine(&quarantining);
  std::unique_ptr<OfflineCleaner> cleaner;
  if (cleaning.mode != OfflineCleaningOptions::kNone)
    cleaner = std::make_unique<OfflineCleaner>(cleaning, volume.get(), &quarantine, stderr);
  bool found = false;
  bool incomplete = !problems.empty();
  std::vector<std::string> scanned_folders;
  const std::vector<std::string> names = profiles.ProfileNames();
  JsonValue users = JsonValue::Array();
  for (size_t pass = 0; pass < passes.size(); ++pass) {
    const int profile = passes[pass];
    const std::string user = profile >= 0 ? names[profile] : std::string();
    // The database takes the profile's folders when it expands its paths.
    std::unique_ptr<FolderSource> folders = profiles.Folders(profile, pass == 0);
    SlotOverrides overrides(slots, folders.get());
    CThreatDatabase db(&overrides);
    if (!db.LoadFile(db_file))
      return Fail("cannot load the threat database " + db_file + ": " + db.LastError());
    std::unique_ptr<ScanPlatform> platform =
        NewPosixScanPlatform(db.PathVariables(), volume->Registry());

    ScanOptions options;
    if (args.method == Args::kExpress) {
      BuildExpressOptions(platform.get(), &options);
    } else if (args.method == Args::kDeep) {
      BuildDeepOptions(platform.get(), &options);
    } else {
      for (const std::string& root : args.registry) {
        if (AddRegistryRoot(platform.get(), root, &options)) continue;
        Warn("the registry key " + root + " does not open" + (user.empty() ? "" : " for " + user));
        incomplete = true;
      }
      for (const std::string& folder : args.folders) {
        if (ProcessDriveMap().ToHost(folder) == folder) {
          options.Clear();
          return Fail("--folder " + folder + " is not on drive C: or a drive given with --drive");
        }
      }
      options.folders = args.folders;
    }
    if (args.cookies) options.scanCookies = true;
    options.scanMemory = false;
    KeepPassOwnChoice(pass == 0, &options, &scanned_folders);

    if (!args.json && !user.empty()) std::printf("user: %s\n", AnsiToUtf8(user).c_str());
    JsonValue doc;
    ProfilePassPlatform later(platform.get(), false);
    ScanPlatform* scan_platform = pass == 0 ? platform.get() : &later;
    FoundList pass_found;
    found = RunScan(&db, ignore_list, &options, scan_platform, args, args.json ? &doc : nullptr, nullptr,
                    &pass_found)
                .found ||
            found;
    options.Clear();
    if (cleaner && !cleaner->AddPass(profile, user, pass_found, db.PathVariables(), &error))
      return Fail(error);
    if (args.json) {
      JsonValue entry = JsonValue::Object();
      entry.Set("user", AnsiToUtf8(user));
      for (const JsonValue::Member& member : doc.Members()) entry.Set(member.first, member.second);
      users.Append(std::move(entry));
    }
  }
  if (cleaner) {
    if (!cleaner->Run(&error)) return Fail(error);
    if (args.json) {
      users = AnnotatedUsers(*cleaner, users);
    } else {
      PrintOfflineActions(*cleaner, stdout);
    }
  }
  if (args.json) {
    JsonValue doc = JsonValue::Object();
    doc.Set("users", std::move(users));
    std::printf("%s\n", WriteJson(doc, 2).c_str());
    std::fflush(stdout);
  }
  for (const std::string& line : volume->DamageLines()) {
    Warn(line);
    incomplete = true;
  }
  size_t more_refused = 0;
  for (const std::string& path : ProcessDriveMap().TakeRefusals(&more_refused)) {
    Warn(AnsiToUtf8(path) + " leaves the volume or goes through a link: it is not reached");
    incomplete = true;
  }
  if (more_refused > 0)
    Warn(std::to_string(more_refused) + " more paths that leave the volume or go through a link are not reached");
  if (found && cleaner && !cleaning.dry_run) return cleaner->AnythingLeft() ? kExitSomethingLeft : kExitAllHandled;
  if (found) return kExitFound;
  return incomplete ? kExitOfflineIncomplete : kExitNothingFound;
}
#endif

#ifdef _WIN32
// The items --restore names, in the order given, each once; false with
// *error for an ID the list does not show (then nothing is restored).
bool PickQuarantined(const std::vector<QuarantineListEntry>& listed, const std::vector<std::string>& ids,
                     std::vector<QuarantineListEntry>* picked, std::string* error) {
  if (ids.size() == 1 && EqualsNoCase(ids[0], "all")) {
    for (const QuarantineListEntry& entry : listed) {
      if (!IsDamagedQuarantineItem(entry.item)) picked->push_back(entry);
    }
    return true;
  }
  std::vector<bool> taken(listed.size(), false);
  for (const std::string& id : ids) {
    size_t at = listed.size();
    for (size_t i = 0; i < listed.size() && at == listed.size(); ++i) {
      if (EqualsNoCase(listed[i].id, id)) at = i;
    }
    if (at == listed.size()) {
      *error = "no quarantined item " + id + " (see quellix-scan --list-quarantine); nothing was restored";
      return false;
    }
    if (!taken[at]) picked->push_back(listed[at]);
    taken[at] = true;
  }
  return true;
}

// --list-quarantine: ID TAB type TAB original path, as the quarantine list
// shows them (damaged records included, as "Damaged").
int ListQuarantined(const Args& args, const std::string& folder) {
  std::vector<QuarantineListEntry> listed = ListQuarantine(Env::Default(), folder);
  if (args.json) {
    JsonValue items = JsonValue::Array();
    for (const QuarantineListEntry& entry : listed) {
      JsonValue v = JsonValue::Object();
      v.Set("id", entry.id);
      v.Set("type", QuarantineListTypeName(entry.item));
      v.Set("path", AnsiToUtf8(std::string(entry.item.Path())));
      items.Append(std::move(v));
    }
    JsonValue doc = JsonValue::Object();
    doc.Set("quarantine", std::move(items));
    std::printf("%s\n", WriteJson(doc, 2).c_str());
  } else {
    std::printf("quarantine: %zu\n", listed.size());
    for (const QuarantineListEntry& entry : listed) {
      std::printf("%s\t%s\t%s\n", entry.id.c_str(), QuarantineListTypeName(entry.item),
                  AnsiToUtf8(std::string(entry.item.Path())).c_str());
    }
  }
  std::fflush(stdout);
  return kExitNothingFound;
}

// --restore: each item through the quarantine list's restore; 0 when all
// came back, 5 when some stayed in the quarantine.
int RunRestore(const Args& args, const CleaningPlace& place) {
  std::vector<QuarantineListEntry> picked;
  std::string error;
  if (!PickQuarantined(ListQuarantine(place.env, place.quarantine_folder), args.restore_ids, &picked, &error))
    return Fail(error);
  std::vector<std::string> files;
  for (const QuarantineListEntry& entry : picked) files.push_back(entry.file);
  QuarantineLines progress(stderr, "quellix-scan: ", "restoring");
  std::vector<CleaningAction> actions = RestoreQuarantined(place, &progress, files);
  bool left = false;
  JsonValue items = JsonValue::Array();
  if (!args.json) std::printf("restore: %zu\n", picked.size());
  for (size_t i = 0; i < picked.size(); ++i) {
    const std::string path = AnsiToUtf8(std::string(picked[i].item.Path()));
    left = left || LeavesSomething(actions[i].outcome);
    if (args.json) {
      JsonValue v = JsonValue::Object();
      v.Set("id", picked[i].id);
      v.Set("path", path);
      v.Set("outcome", CleaningOutcomeName(actions[i].outcome));
      if (!actions[i].why.empty()) v.Set("why", AnsiToUtf8(actions[i].why));
      items.Append(std::move(v));
    } else {
      std::printf("%s\t%s\t%s", CleaningOutcomeName(actions[i].outcome), picked[i].id.c_str(), path.c_str());
      if (!actions[i].why.empty()) std::printf("\t%s", AnsiToUtf8(actions[i].why).c_str());
      std::printf("\n");
    }
  }
  if (args.json) {
    JsonValue doc = JsonValue::Object();
    doc.Set("restored", std::move(items));
    std::printf("%s\n", WriteJson(doc, 2).c_str());
  }
  std::fflush(stdout);
  return left ? kExitSomethingLeft : kExitNothingFound;
}

// The cleaning that --remove or --quarantine asks for, in the place given
// (whose protected places must be set); none without either.
CleanStep CleanStepOf(const Args& args, const CleaningPlace* place) {
  if (!args.Cleans()) return nullptr;
  const CleaningMode mode = args.remove ? CleaningMode::kRemove : CleaningMode::kQuarantine;
  return [place, mode, &args](const FoundList& found, std::vector<CleaningAction>* actions, std::string* why) {
    return RunCleaning(*place, mode, found, args.dry_run, actions, why);
  };
}

// Scans each person's profile of ProfileList as its own user, the way the
// offline rescue scans a volume's: a logged-on user's hive as it is, any
// other's NTUSER.DAT loaded for the time of its pass. The first pass scans
// the whole choice, a later one what is the profile's own (its
// HKEY_CURRENT_USER, folders not scanned yet, its cookie folders); each
// pass is cleaned at once, in that user's hive. A profile that cannot be
// scanned is a line on standard error; exit codes as offline.
int ScanAllUsers(const Args& args, CIgnoreList* ignore_list, CleaningPlace* place, WinRegistrySource* registry) {
  std::vector<std::string> problems;
  const std::vector<UserProfile> profiles = MachineProfiles(&problems);
  bool incomplete = false;
  for (const std::string& line : problems) {
    Warn(line);
    incomplete = true;
  }
  Env* env = Env::Default();
  const std::string db_file = args.db.empty() ? env->ProgramFolder() + "vizuz.dat" : args.db;
  bool found = false, left = false, first = true;
  std::vector<std::string> scanned_folders;
  JsonValue users = JsonValue::Array();
  for (const UserProfile& profile : profiles) {
    UserHive hive;
    std::string error;
    if (!hive.Open(profile, &error)) {
      Warn(error + ": the profile is not scanned");
      incomplete = true;
      continue;
    }
    registry->SetCurrentUser(reinterpret_cast<RegKey>(hive.Key()));
    // The database takes the user's folders when it expands its paths.
    std::unique_ptr<FolderSource> folders = NewUserFolderSource(hive.Key(), profile.folder);
    CThreatDatabase db(folders.get());
    ScanRun run;
    if (db.LoadFile(db_file)) {
      std::unique_ptr<ScanPlatform> machine = NewPlatformScanPlatform(db.PathVariables());
      ProfilePassPlatform platform(machine.get(), first, registry, &db.PathVariables());
      ScanOptions options;
      if (OptionsOf(args, &platform, &options, &error)) {
        // The user's own classes are no part of the machine's class root
        // here: the class roots are scanned in the first pass only.
        KeepPassOwnChoice(first, &options, &scanned_folders, false);
        if (!first) options.scanMemory = false;
        ProtectedPlaces places(db.PathVariables(), Env::Default()->ProgramFolder());
        place->places = &places;
        if (!args.json) std::printf("user: %s\n", AnsiToUtf8(profile.name).c_str());
        JsonValue doc;
        run = RunScan(&db, ignore_list, &options, &platform, args, args.json ? &doc : nullptr,
                      CleanStepOf(args, place));
        place->places = nullptr;
        options.Clear();
        if (args.json) {
          JsonValue entry = JsonValue::Object();
          entry.Set("user", AnsiToUtf8(profile.name));
          for (const JsonValue::Member& member : doc.Members()) entry.Set(member.first, member.second);
          users.Append(std::move(entry));
        }
        first = false;
      } else {
        Warn(error + " for " + profile.name);
        incomplete = true;
      }
    } else {
      error = "cannot load the threat database " + db_file + ": " + db.LastError();
      run.error = true;
    }
    registry->SetCurrentUser(0);
    if (run.error) return error.empty() ? kExitError : Fail(error);
    found = found || run.found;
    left = left || run.left;
  }
  if (args.json) {
    JsonValue doc = JsonValue::Object();
    doc.Set("users", std::move(users));
    std::printf("%s\n", WriteJson(doc, 2).c_str());
  }
  std::fflush(stdout);
  if (found && args.Cleans() && !args.dry_run) return left ? kExitSomethingLeft : kExitAllHandled;
  if (found) return kExitFound;
  return incomplete ? kExitOfflineIncomplete : kExitNothingFound;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // The same bytes as the native tool: no carriage returns added.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  Args args;
  std::string error;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
#ifndef _WIN32
  OfflineCleaningOptions cleaning;
  if (!TakeOfflineCleaningOptions(&argc, argv, &cleaning, &error))
    return Fail(error + " (see quellix-scan --help)");
#endif
  if (!ParseArgs(argc, argv, &args, &error)) return Fail(error + " (see quellix-scan --help)");

  std::unique_ptr<CThreatDatabase> db;
  Env* env = Env::Default();
#ifdef _WIN32
  ConsoleRemedyHost host(WinRemedyHost::Default(), stderr, "quellix-scan: ");
  WinRegistrySource registry;
  QuarantineLines quarantining(stderr, "quellix-scan: ", "quarantining");
  JobQuarantine quarantine(&quarantining);
  const std::string program_folder = env->ProgramFolder();
  CleaningPlace place;
  place.env = env;
  place.registry = &registry;
  place.host = &host;
  place.log_folder = program_folder + kRemoveLogFolder;
  place.quarantine_folder = program_folder + "Quarantine\\";
  place.quarantine = &quarantine;
  if (args.list_quarantine) return ListQuarantined(args, place.quarantine_folder);
  if (args.restore) return RunRestore(args, place);
  if (args.update) {
    const bool updated = RunConsoleUpdate(program_folder, !args.Scans(), args.json);
    if (!args.Scans()) return updated ? kExitNothingFound : kExitFound;
    // A scan goes on with the database that is installed now.
  }
#else
  // Cleaning, the quarantine and the update act on the Windows that runs
  // this program.
  if (args.Cleans() || args.list_quarantine || args.restore || args.update) {
    const char* name = args.remove ? "--remove" : args.quarantine ? "--quarantine"
                       : args.list_quarantine ? "--list-quarantine" : args.restore ? "--restore" : "--update";
    return Fail(std::string(name) + " works on the running Windows only (quellix-scan.exe)");
  }
#endif
  CIgnoreList ignore_list(env);
  std::string ignore_file = args.ignore_list;
  // Cleaning leaves alone what the program's own ignore list names.
  if (ignore_file.empty() && args.Cleans() && env->FileExists(env->ProgramFolder() + "ignorelist.dat"))
    ignore_file = env->ProgramFolder() + "ignorelist.dat";
  if (!ignore_file.empty() && !LoadIgnoreList(ignore_file, &ignore_list, &error)) return Fail(error);
#ifdef _WIN32
  if (args.all_users) return ScanAllUsers(args, &ignore_list, &place, &registry);
  if (IsServiceAccount(ProcessAccountSid()))
    Warn("running as SYSTEM, this scans SYSTEM's own profile only (HKEY_CURRENT_USER and its folders); "
         "--all-users scans every user's");
  db = std::make_unique<CThreatDatabase>();
#else
  if (args.all_users) return Fail("--all-users works on the running Windows only (quellix-scan.exe)");
  // Offline, every drive is confined: the paths the volume holds never leave it.
  for (const std::string& drive : args.drives) {
    bool added = args.offline.empty() ? ProcessDriveMap().AddOption(drive)
                                      : ProcessDriveMap().AddOptionConfined(drive);
    if (!added) return Fail("bad --drive " + drive + " (use X=DIR)");
  }
  FolderMap folders;
  for (const std::string& slot : args.slots) {
    if (!folders.SetPair(slot, &error)) return Fail("bad --slot " + slot + ": " + error);
  }
  if (!args.offline.empty()) return ScanOffline(args, &folders, &ignore_list, cleaning);
  db = std::make_unique<CThreatDatabase>(&folders);
#endif

  std::string db_file = args.db.empty() ? env->ProgramFolder() + "vizuz.dat" : args.db;
  if (!db->LoadFile(db_file))
    return Fail("cannot load the threat database " + db_file + ": " + db->LastError());

#ifndef _WIN32
  for (const std::string& folder : args.folders) {
    if (ProcessDriveMap().ToHost(folder) == folder)
      return Fail("--folder " + folder + " is not on a drive given with --drive");
  }
#endif
  std::unique_ptr<ScanPlatform> platform = NewPlatformScanPlatform(db->PathVariables());
  ScanOptions options;
  if (!OptionsOf(args, platform.get(), &options, &error)) return Fail(error);

  CleanStep clean;
#ifdef _WIN32
  // The places the system and this program need, from this machine's path
  // variables as the database expanded them.
  ProtectedPlaces places(db->PathVariables(), program_folder);
  place.places = &places;
  clean = CleanStepOf(args, &place);
#endif

  JsonValue doc;
  ScanRun run = RunScan(db.get(), &ignore_list, &options, platform.get(), args, args.json ? &doc : nullptr, clean);
  options.Clear();
  if (run.error) return kExitError;
  if (args.json) std::printf("%s\n", WriteJson(doc, 2).c_str());
  std::fflush(stdout);
  if (!run.found) return kExitNothingFound;
  if (!clean || args.dry_run) return kExitFound;
  return run.left ? kExitSomethingLeft : kExitAllHandled;
}
