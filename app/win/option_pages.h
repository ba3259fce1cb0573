// What the search-method and custom-options pages share with the rest of
// the process: the bold font of their options and the start-up load flag.
#ifndef QX_APP_WIN_OPTION_PAGES_H_
#define QX_APP_WIN_OPTION_PAGES_H_

#include "fw/win/gdi.h"

// The bold font of the search-method and custom-options pages' options;
// empty until the search-method page creates it.
CFont& OptionBoldFont();

// Set once by start-up before the wizard frame exists; the search-method
// page starts the first database load when it finds it set. Never cleared.
extern bool g_startupLoad;

#endif  // QX_APP_WIN_OPTION_PAGES_H_
