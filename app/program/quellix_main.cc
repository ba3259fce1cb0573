// quellix.exe's entry point: the framework runs the application object.
#include <windows.h>

#include "app/win/globals.h"
#include "fw/win/win_app.h"

// Held for the life of the process, so that the uninstaller can tell that
// the program runs (packaging/quellix.nsi names it too).
const char kRunningMutexName[] = "Vandrel.QuellixFree.Running";

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
  CreateMutexA(nullptr, FALSE, kRunningMutexName);
  // Naming the application object here links the process-wide objects in.
  if (AfxGetApp() != &theApp) return -1;
  return AfxWinMain(instance, previous, command_line, show);
}
