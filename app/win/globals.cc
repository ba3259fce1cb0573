// All process-wide objects stand in this one file so that C++ constructs
// them in the order written here and destroys them in the reverse order.
#include "app/win/globals.h"

bool g_startupLoad = false;  // constant-initialised: false before anything runs

// 1. The database file name, "vizuz.dat": a constant of the database file
//    code.
// 2. The bold option font.
CFont g_optionBoldFont;
// 3. The two scan area lists (drives or folders; registry areas),
// 4. the threat database with its path variable table,
// 5. the found list,
// 6. the ignore list and
// 7. the quarantine work list take their places here, in this order, as
//    their pages join the program.
// 8. The application object.
CQuellixApp theApp;
// 9. The CRC-32 table of the name hashes is computed when it is first used.
