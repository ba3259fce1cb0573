// The process-wide objects the pages, threads and dialogs share. Each is
// made on first use; globals.cc makes them all, in their order, before the
// application object, so they go in the reverse order at exit.
#ifndef QX_APP_WIN_PROCESS_OBJECTS_H_
#define QX_APP_WIN_PROCESS_OBJECTS_H_

#include "db/threat_database.h"
#include "fw/win/gdi.h"
#include "scan/found_item.h"
#include "vault/ignore_list.h"

// The bold font of the search-method and custom-options pages' options;
// empty until the search-method page creates it.
CFont& OptionBoldFont();
// The threat database with its path variable table.
CThreatDatabase& TheThreatDatabase();
// The findings of the last scan.
FoundList& TheFoundList();
// The ignore list of <program folder>ignorelist.dat.
CIgnoreList& TheIgnoreList();

// Set once by start-up before the wizard frame exists; the search-method
// page starts the first database load when it finds it set. Never cleared.
extern bool g_startupLoad;

#endif  // QX_APP_WIN_PROCESS_OBJECTS_H_
