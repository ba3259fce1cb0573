/*
 * Reports whether a path exists through FindFirstFileA; paths of up to three characters, like
 * "C:\", count as existing unchecked.
 */
#include "remedy/win/item_exists.h"

#include <windows.h>

bool ItemExists(const std::string& path) {
  if (path.empty()) return false;
  if (path.size() <= 3) return true;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}
