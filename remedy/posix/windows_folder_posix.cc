/*
 * Reads the Windows folder from WINDIR; empty when the variable is unset.
 */
#include <cstdlib>

#include "remedy/windows_folder.h"

std::string WindowsFolder() {
  const char* dir = std::getenv("WINDIR");
  return dir != nullptr ? dir : "";
}
