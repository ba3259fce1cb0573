// The process-wide objects of the shell, and where the shared ones live.
// globals.cc makes them all, in their order, before the application object,
// so they go in the reverse order at exit.
#ifndef QX_APP_WIN_PROCESS_OBJECTS_H_
#define QX_APP_WIN_PROCESS_OBJECTS_H_

#include "db/database_instance.h"       // TheThreatDatabase()
#include "db/threat_database.h"
#include "fw/win/gdi.h"
#include "scan/found_list.h"            // TheFoundList()
#include "vault/ignore_list.h"
#include "vault/ignore_list_instance.h"  // TheIgnoreList()

// The bold font of the search-method and custom-options pages' options;
// empty until the search-method page creates it.
CFont& OptionBoldFont();

// Set once by start-up before the wizard frame exists; the search-method
// page starts the first database load when it finds it set. Never cleared.
extern bool g_startupLoad;

#endif  // QX_APP_WIN_PROCESS_OBJECTS_H_
