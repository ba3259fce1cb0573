// The process-wide objects of the program, constructed before the
// application object runs and destroyed in reverse order at exit.
#ifndef QX_APP_WIN_GLOBALS_H_
#define QX_APP_WIN_GLOBALS_H_

#include "app/win/quellix_app.h"
#include "fw/win/gdi.h"

// The bold font of the search-method and custom-options pages' options;
// empty until the search-method page creates it.
extern CFont g_optionBoldFont;

// The application object.
extern CQuellixApp theApp;

// Set once by start-up before the wizard frame exists; the search-method
// page starts the first database load when it finds it set. Never cleared.
extern bool g_startupLoad;

#endif  // QX_APP_WIN_GLOBALS_H_
