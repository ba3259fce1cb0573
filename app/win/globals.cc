// The process-wide objects are made here, in this order, before the
// application object; being function statics, they are destroyed in the
// reverse order at exit, after the application object.
#include "app/win/globals.h"

#include "app/win/process_objects.h"
#include "scan/scan_options.h"

namespace {

struct MakeProcessObjects {
  MakeProcessObjects() {
    // 1. The database file name, "vizuz.dat", is a constant of the loader.
    OptionBoldFont();       // 2. the bold option font (empty)
    TheScanOptions();       // 3. the two scan area lists
    TheThreatDatabase();    // 4. the threat database with its path variables
    TheFoundList();         // 5. the found list
    TheIgnoreList();        // 6. the ignore list
    TheQuarantineWorkList();  // 7. the quarantine work list
  }
} g_make_process_objects;

}  // namespace

// 8. The application object.
CQuellixApp theApp;
// 9. The CRC-32 table of the name hashes is computed when it is first used.
