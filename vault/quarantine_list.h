// The quarantine as its list shows it: each quarantine file of the folder
// whose header and record can be read, with the record and the file's name.
#ifndef QX_VAULT_QUARANTINE_LIST_H_
#define QX_VAULT_QUARANTINE_LIST_H_

#include <string>
#include <vector>

#include "vault/quarantine_item.h"

class Env;

struct QuarantineListEntry {
  std::string file;  // the quarantine file's full path
  std::string id;    // its name without ".dat": what a command names it by
  QuarantineItem item;
};

// The ".dat" files of folder (with its trailing "\") in the order the
// folder lists them; files of another version are left out, damaged
// records are listed (so that they can be deleted, never restored). No
// folder: an empty list.
std::vector<QuarantineListEntry> ListQuarantine(Env* env, const std::string& folder);

#endif  // QX_VAULT_QUARANTINE_LIST_H_
