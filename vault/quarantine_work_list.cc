/*
 * Keeps the one work list in a function-local static, created on first use.
 */
#include "vault/quarantine_work_list.h"

std::vector<QuarantineRequest>& TheQuarantineWorkList() {
  static std::vector<QuarantineRequest> list;
  return list;
}
