#include "vault/quarantine_work_list.h"

std::vector<QuarantineItem>& TheQuarantineWorkList() {
  static std::vector<QuarantineItem> list;
  return list;
}
