/*
 * Returns one list, built with its defaults on first call.
 */
#include "vault/ignore_list_instance.h"

#include "vault/ignore_list.h"

CIgnoreList& TheIgnoreList() {
  static CIgnoreList list;
  return list;
}
