// The program's one found list: emptied by the scanning page when a scan
// starts, appended only by the scan thread, read by the results page.
#ifndef QX_SCAN_FOUND_LIST_H_
#define QX_SCAN_FOUND_LIST_H_

#include "scan/found_item.h"

FoundList& TheFoundList();

#endif  // QX_SCAN_FOUND_LIST_H_
