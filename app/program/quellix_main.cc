// quellix.exe's entry point: the framework runs the application object.
#include <windows.h>

#include "app/win/globals.h"
#include "fw/win/win_app.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
  // Naming the application object here links the process-wide objects in.
  if (AfxGetApp() != &theApp) return -1;
  return AfxWinMain(instance, previous, command_line, show);
}
