// The process-wide objects of the shell, and where the shared ones live.
// globals.cc makes them all, in their order, before the application object,
// so they go in the reverse order at exit.
#ifndef QX_APP_WIN_PROCESS_OBJECTS_H_
#define QX_APP_WIN_PROCESS_OBJECTS_H_

#include <vector>

#include "app/win/option_pages.h"  // OptionBoldFont(), g_startupLoad
#include "db/threat_database.h"
#include "scan/found_item.h"
#include "scan/scan_lifetime.h"
#include "scan/scan_options.h"
#include "vault/ignore_list.h"
#include "vault/quarantine_item.h"

// The program's one threat database: filled by the load thread, read by the
// scan and the results page; nothing reads it while a load runs. Built on
// first use (its path variable table filled then), destroyed at exit.
CThreatDatabase& TheThreatDatabase();

// The program's one ignore list, of <program folder>ignorelist.dat: loaded
// at start-up, read by the scan, added to by the results page.
CIgnoreList& TheIgnoreList();

// The program's one found list: emptied by the scanning page when a scan
// starts, appended only by the scan thread, read by the results page.
FoundList& TheFoundList();

// The options record of the search the user chose.
ScanOptions& TheScanOptions();

// The one owner of the scan thread, over the program's found list.
ScanLifetime& TheScanLifetime();

// The quarantine work list: the items the results page's Quarantine command
// gathers from the checked rows before it hands them to a quarantine job.
// Empty between commands.
std::vector<QuarantineRequest>& TheQuarantineWorkList();

#endif  // QX_APP_WIN_PROCESS_OBJECTS_H_
