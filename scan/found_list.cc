/*
 * The single found list lives as a function-local static, built on first use.
 */
#include "scan/found_list.h"

FoundList& TheFoundList() {
  static FoundList found;
  return found;
}
