// The application object. The other process-wide objects are in
// process_objects.h; globals.cc makes them before the application object.
#ifndef QX_APP_WIN_GLOBALS_H_
#define QX_APP_WIN_GLOBALS_H_

#include "app/win/process_objects.h"
#include "app/win/quellix_app.h"

// The application object.
extern CQuellixApp theApp;

#endif  // QX_APP_WIN_GLOBALS_H_
