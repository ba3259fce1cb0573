// The quarantine work list: the items the results page's Quarantine command
// gathers from the checked rows before it hands them to a quarantine job.
// One process-wide array, empty between commands.
#ifndef QX_VAULT_QUARANTINE_WORK_LIST_H_
#define QX_VAULT_QUARANTINE_WORK_LIST_H_

#include <vector>

#include "vault/quarantine_item.h"

std::vector<QuarantineRequest>& TheQuarantineWorkList();

#endif  // QX_VAULT_QUARANTINE_WORK_LIST_H_
