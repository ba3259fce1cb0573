// quellix-scan: runs the scan engine from the command line and prints the
// findings, the withheld findings and the counters, as text or JSON.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include "base/posix/drive_map.h"
#endif

#include "base/env.h"
#include "base/json.h"
#include "base/text.h"
#include "db/item_kind.h"
#include "db/threat_database.h"
#include "scan/option_builder.h"
#include "scan/path_variables.h"
#include "scan/scan_driver.h"
#include "scan/scan_options.h"
#include "scan/scan_platform.h"
#include "vault/ignore_list.h"

namespace {

const char kUsage[] =
    "usage: quellix-scan [--db FILE] [--express | --deep | --folder PATH... --registry ROOT...]\n"
    "                    [--cookies] [--memory] [--heuristic] [--ignore-list FILE] [--json]\n"
    "                    [--threads N]\n"
#ifndef _WIN32
    "                    [--drive X=DIR]... [--slot NAME=PATH]...\n"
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
};

int Fail(const std::string& reason) {
  std::fprintf(stderr, "quellix-scan: %s\n", reason.c_str());
  return 2;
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
    if (arg == "--db") {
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
    } else if (arg == "--cookies") {
      args->cookies = true;
    } else if (arg == "--memory") {
      args->memory = true;
    } else if (arg == "--heuristic") {
      args->heuristic = true;
    } else if (arg == "--json") {
      args->json = true;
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
#ifndef _WIN32
    } else if (arg == "--drive") {
      if (!value(&v)) return false;
      args->drives.push_back(v);
    } else if (arg == "--slot") {
      if (!value(&v)) return false;
      args->slots.push_back(v);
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
  if (args->method == Args::kNone && args->folders.empty() && args->registry.empty() &&
      !args->cookies && !args->memory) {
    *error = "nothing to scan";
    return false;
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

JsonValue FindingJson(const FoundItem& item) {
  JsonValue v = JsonValue::Object();
  v.Set("kind", item.kind);
  v.Set("type", ItemKindName(item.kind));
  v.Set("threat", ThreatUtf8(item));
  v.Set("path", PathUtf8(item));
  return v;
}

void PrintFinding(const FoundItem& item) {
  std::printf("%d\t%s\t%s\t%s\n", item.kind, ItemKindName(item.kind), ThreatUtf8(item).c_str(),
              PathUtf8(item).c_str());
}

void PrintResults(const FoundList& found, const ReportSet& withheld, const ScanStatus& status,
                  bool json) {
  if (json) {
    JsonValue doc = JsonValue::Object();
    JsonValue findings = JsonValue::Array();
    for (const FoundItem& item : found) findings.Append(FindingJson(item));
    JsonValue held = JsonValue::Array();
    for (const auto& entry : withheld) held.Append(FindingJson(entry.second));
    JsonValue counters = JsonValue::Object();
    for (int i = 0; i < kScanCounterCount; ++i)
      counters.Set(ScanCounterName(i), ScanCounterValue(status, i));
    doc.Set("findings", std::move(findings));
    doc.Set("withheld", std::move(held));
    doc.Set("status", std::move(counters));
    std::printf("%s\n", WriteJson(doc, 2).c_str());
    return;
  }
  std::printf("findings: %zu\n", found.size());
  for (const FoundItem& item : found) PrintFinding(item);
  std::printf("withheld: %zu\n", withheld.size());
  for (const auto& entry : withheld) PrintFinding(entry.second);
  for (int i = 0; i < kScanCounterCount; ++i)
    std::printf("%s: %d\n", ScanCounterName(i), static_cast<int>(ScanCounterValue(status, i)));
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // The same bytes as the native tool: no carriage returns added.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  Args args;
  std::string error;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!ParseArgs(argc, argv, &args, &error)) return Fail(error + " (see quellix-scan --help)");

  std::unique_ptr<CThreatDatabase> db;
#ifdef _WIN32
  db = std::make_unique<CThreatDatabase>();
#else
  for (const std::string& drive : args.drives) {
    if (!ProcessDriveMap().AddOption(drive)) return Fail("bad --drive " + drive + " (use X=DIR)");
  }
  FolderMap folders;
  for (const std::string& slot : args.slots) {
    if (!folders.SetPair(slot, &error)) return Fail("bad --slot " + slot + ": " + error);
  }
  db = std::make_unique<CThreatDatabase>(&folders);
#endif

  Env* env = Env::Default();
  std::string db_file = args.db.empty() ? env->ProgramFolder() + "vizuz.dat" : args.db;
  if (!db->LoadFile(db_file))
    return Fail("cannot load the threat database " + db_file + ": " + db->LastError());

  CIgnoreList ignore_list(env);
  if (!args.ignore_list.empty() && !LoadIgnoreList(args.ignore_list, &ignore_list, &error))
    return Fail(error);

  std::unique_ptr<ScanPlatform> platform = NewPlatformScanPlatform(db->PathVariables());
  ScanOptions options;
  if (args.method == Args::kExpress) {
    BuildExpressOptions(platform.get(), &options);
  } else if (args.method == Args::kDeep) {
    BuildDeepOptions(platform.get(), &options);
  } else {
    for (const std::string& root : args.registry) {
      if (!AddRegistryRoot(platform.get(), root, &options)) {
        options.Clear();
        return Fail("the registry key " + root + " does not open");
      }
    }
#ifndef _WIN32
    for (const std::string& folder : args.folders) {
      if (ProcessDriveMap().ToHost(folder) == folder)
        return Fail("--folder " + folder + " is not on a drive given with --drive");
    }
#endif
    options.folders = args.folders;
  }
  if (args.cookies) options.scanCookies = true;
  if (args.memory) options.scanMemory = true;
  SetHeuristicLevelSetting(args.heuristic ? 1 : 0);

  FoundList found;
  ScanSetup setup;
  setup.database = db.get();
  setup.ignoreList = &ignore_list;
  setup.options = &options;
  setup.platform = platform.get();
  setup.env = env;
  setup.found = &found;
  setup.reportHook = nullptr;  // nothing interactive: the withheld findings are printed
  setup.pauses = false;
  setup.threads = args.threads;
  ScanDriver driver(setup);
  driver.Run();

  ScanStatus status;
  driver.CopyStatus(&status);
  PrintResults(found, driver.report_set(), status, args.json);
  std::fflush(stdout);
  options.Clear();
  return found.empty() ? 0 : 1;
}
