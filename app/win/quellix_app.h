// CQuellixApp is the application object: its initialisation runs the
// wizard frame modally and then reports failure, so the process ends with it.
#ifndef QX_APP_WIN_QUELLIX_APP_H_
#define QX_APP_WIN_QUELLIX_APP_H_

#include "fw/win/win_app.h"

class CQuellixApp : public CWinApp {
 public:
  CQuellixApp() = default;

  // Runs the start-up and the wizard frame; always false.
  BOOL InitInstance() override;
  // The framework's exit code, unchanged.
  int ExitInstance() override;
};

#endif  // QX_APP_WIN_QUELLIX_APP_H_
