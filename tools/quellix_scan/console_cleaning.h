// The console's Delete, Quarantine and Restore: the findings of a scan, or
// quarantined items, through the same engines, order and protected places
// as the results page and the quarantine list, with what became of each.
#ifndef QX_TOOLS_QUELLIX_SCAN_CONSOLE_CLEANING_H_
#define QX_TOOLS_QUELLIX_SCAN_CONSOLE_CLEANING_H_

#include <cstdio>
#include <string>
#include <vector>

#include "scan/found_item.h"
#include "vault/quarantine_list.h"

class Env;
class ProtectedPlaces;
class RegistryStore;
class RemedyHost;

// Where the console cleans: none of it is owned.
struct CleaningPlace {
  Env* env = nullptr;
  RegistryStore* registry = nullptr;
  RemedyHost* host = nullptr;  // answers no question (see ConsoleRemedyHost)
  const ProtectedPlaces* places = nullptr;
  std::string program_folder;  // with its trailing "\"
  std::FILE* progress = nullptr;  // a line per item; null: none
};

// What became of one finding or quarantined item, by the names scripts
// read: "removed", "at-restart", "quarantined", "restored", "protected",
// "failed", or with --dry-run "would-remove", "would-quarantine".
struct CleaningAction {
  std::string outcome;
  std::string why;  // for "protected" and "failed"
};

// Whether the outcome leaves something where it was, for now or for good.
bool LeavesSomething(const std::string& outcome);

// One action per finding, in the order of found. False with *error when
// nothing could be done at all (no removal log or quarantine folder).
bool RemoveFindings(const CleaningPlace& place, const FoundList& found, bool dry_run,
                    std::vector<CleaningAction>* actions, std::string* error);
bool QuarantineFindings(const CleaningPlace& place, const FoundList& found, bool dry_run,
                        std::vector<CleaningAction>* actions, std::string* error);

// Restores the listed items, one action each in the same order.
std::vector<CleaningAction> RestoreItems(const CleaningPlace& place, const std::vector<QuarantineListEntry>& items);

// The quarantine folder below the program folder.
std::string QuarantineFolderOf(const std::string& program_folder);

#endif  // QX_TOOLS_QUELLIX_SCAN_CONSOLE_CLEANING_H_
