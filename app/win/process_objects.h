// The process-wide objects of the shell, and where the shared ones live.
// globals.cc makes them all, in their order, before the application object,
// so they go in the reverse order at exit.
#ifndef QX_APP_WIN_PROCESS_OBJECTS_H_
#define QX_APP_WIN_PROCESS_OBJECTS_H_

#include "db/database_instance.h"       // TheThreatDatabase()
#include "db/threat_database.h"
#include "scan/found_list.h"            // TheFoundList()
#include "scan/win/option_pages.h"      // OptionBoldFont(), g_startupLoad
#include "vault/ignore_list.h"
#include "vault/ignore_list_instance.h"  // TheIgnoreList()

#endif  // QX_APP_WIN_PROCESS_OBJECTS_H_
