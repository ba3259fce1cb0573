/*
 * Asks the system for the Windows folder; empty when the call fails or would not fit.
 */
#include <windows.h>

#include "remedy/windows_folder.h"

std::string WindowsFolder() {
  char buf[MAX_PATH];
  UINT n = GetWindowsDirectoryA(buf, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::string();
  return std::string(buf, n);
}
