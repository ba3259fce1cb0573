/*
 * Takes the cleaning options of an offline scan and adds what became of each finding to the scan's
 * output. TakeOfflineCleaningOptions strips its own options out of argv before other parsing sees
 * them. An OfflineCleaner's passes line up with the users: pass i goes with the i-th user entry,
 * and action j with finding j. The results come out either as tab-separated lines per pass or as
 * the users' JSON with an outcome, and a reason where one exists, set on each finding.
 */
#include "tools/quellix_scan/offline_clean.h"

#include <cstring>

#include "base/text.h"
#include "db/item_kind.h"

namespace {

// The findings of one pass with what became of each.
JsonValue AnnotatedFindings(const OfflineCleaner& cleaner, size_t pass, const JsonValue& findings) {
  // A user entry without a matching pass keeps its findings as they are.
  if (pass >= cleaner.passes().size()) return findings;
  JsonValue out = JsonValue::Array();
  const std::vector<CleaningAction>& actions = cleaner.passes()[pass].actions;
  for (size_t i = 0; i < findings.Items().size(); ++i) {
    JsonValue finding = findings.Items()[i];
    if (i < actions.size()) {
      finding.Set("outcome", CleaningOutcomeName(actions[i].outcome));
      // The reason is stored in the ANSI code page and is converted for the JSON.
      if (!actions[i].why.empty()) finding.Set("why", AnsiToUtf8(actions[i].why));
    }
    out.Append(std::move(finding));
  }
  return out;
}

}  // namespace

bool TakeOfflineCleaningOptions(int* argc, char** argv, OfflineCleaningOptions* options, std::string* error) {
  bool offline = false;
  // Without --offline nothing is taken, and --remove and the other options stay in argv untouched.
  for (int i = 1; i < *argc; ++i) offline = offline || std::strcmp(argv[i], "--offline") == 0;
  if (!offline) return true;
  bool dir_given = false;
  int kept = 1;
  // Taken options are dropped by compacting argv in place; argv[0] stays, and the remaining
  // arguments keep their order.
  for (int i = 1; i < *argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--remove" || arg == "--quarantine") {
      OfflineCleaningOptions::Mode mode =
          arg == "--remove" ? OfflineCleaningOptions::kRemove : OfflineCleaningOptions::kQuarantine;
      // Repeating the same mode is allowed; only mixing the two modes is refused.
      if (options->mode != OfflineCleaningOptions::kNone && options->mode != mode) {
        *error = "--remove and --quarantine exclude each other";
        return false;
      }
      options->mode = mode;
    } else if (arg == "--dry-run") {
      options->dry_run = true;
    } else if (arg == "--quarantine-dir") {
      // A missing or empty folder value is refused.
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
  // This is checked after the loop, so option order does not matter; when both are given,
  // --quarantine-dir is the one named.
  if (options->mode == OfflineCleaningOptions::kNone && (dir_given || options->dry_run)) {
    *error = std::string(dir_given ? "--quarantine-dir" : "--dry-run") + " goes with --remove or --quarantine";
    return false;
  }
  return true;
}

void PrintOfflineActions(const OfflineCleaner& cleaner, std::FILE* out) {
  for (const OfflineCleaner::Pass& pass : cleaner.passes()) {
    // The user line is left out when the pass has no user name.
    if (!pass.user.empty()) std::fprintf(out, "user: %s\n", AnsiToUtf8(pass.user).c_str());
    std::fprintf(out, "actions: %zu\n", pass.actions.size());
    for (size_t i = 0; i < pass.actions.size(); ++i) {
      const CleaningAction& action = pass.actions[i];
      // found[i] is read for each action, so a pass's found list must be at least as long as its
      // action list.
      std::fprintf(out, "%s\t%s\t%s", CleaningOutcomeName(action.outcome), ItemKindName(pass.found[i].kind),
                   AnsiToUtf8(pass.found[i].path).c_str());
      if (!action.why.empty()) std::fprintf(out, "\t%s", AnsiToUtf8(action.why).c_str());
      std::fprintf(out, "\n");
    }
  }
  std::fflush(out);
}

JsonValue AnnotatedUsers(const OfflineCleaner& cleaner, const JsonValue& users) {
  JsonValue out = JsonValue::Array();
  for (size_t i = 0; i < users.Items().size(); ++i) {
    JsonValue entry = users.Items()[i];
    const JsonValue* findings = entry.Find("findings");
    // Entries without findings are copied unchanged.
    if (findings != nullptr) entry.Set("findings", AnnotatedFindings(cleaner, i, *findings));
    out.Append(std::move(entry));
  }
  return out;
}
