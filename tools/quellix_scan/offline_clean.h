// The console's side of cleaning a Windows volume that is not running: its
// options, and what became of each profile's findings as text or JSON.
#ifndef QX_TOOLS_QUELLIX_SCAN_OFFLINE_CLEAN_H_
#define QX_TOOLS_QUELLIX_SCAN_OFFLINE_CLEAN_H_

#include <cstdio>
#include <string>

#include "base/json.h"
#include "remedy/posix/offline_cleaning.h"

// Takes --remove, --quarantine, --dry-run and --quarantine-dir DIR out of
// the arguments when --offline is among them, leaving the rest for the
// scan's parser. False with *error for bad usage (both, a DIR missing,
// --quarantine-dir or --dry-run without a cleaning); nothing is taken
// without --offline.
bool TakeOfflineCleaningOptions(int* argc, char** argv, OfflineCleaningOptions* options,
                                std::string* error);

// The actions as text: per pass "user: NAME" (for a profile), "actions: N"
// and a line "outcome TAB type TAB path [TAB why]" per finding.
void PrintOfflineActions(const OfflineCleaner& cleaner, std::FILE* out);

// The "users" array of the JSON output, each pass's findings with
// "outcome" (and "why") in each finding.
JsonValue AnnotatedUsers(const OfflineCleaner& cleaner, const JsonValue& users);

#endif  // QX_TOOLS_QUELLIX_SCAN_OFFLINE_CLEAN_H_
