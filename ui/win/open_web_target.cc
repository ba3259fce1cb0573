/*
 * Opens a target through the shell, and failing that runs the open command of the class registered
 * for ".htm" with the target put into it by BrowserCommandLine.
 */
#include "ui/win/open_web_target.h"

#include <windows.h>
#include <shellapi.h>

#include "ui/link_target.h"

namespace {

// The default value of a key under HKEY_CLASSES_ROOT, if it fits the
// command buffer.
bool ReadClassDefault(const std::string& key, std::string* value) {
  char buffer[kBrowserCommandBuffer];
  // The size is in bytes and includes the terminator; strnlen stops at the buffer's end.
  LONG size = sizeof buffer;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), buffer, &size) != ERROR_SUCCESS || size <= 0) return false;
  value->assign(buffer, strnlen(buffer, sizeof buffer));
  return !value->empty();
}

}  // namespace

bool OpenWebTarget(const std::string& target, int show) {
  HINSTANCE result = ShellExecuteA(nullptr, "open", target.c_str(), nullptr, nullptr, show);
  // ShellExecuteA reports success with a value above 32.
  if (reinterpret_cast<INT_PTR>(result) > 32) return true;

  std::string page_class, open_command, command_line;
  if (!ReadClassDefault(".htm", &page_class)) return false;
  std::string command_key = page_class + "\\shell\\open\\command";
  // A key too long for the buffer is refused before the registry is read.
  if (command_key.size() >= kBrowserCommandBuffer || !ReadClassDefault(command_key, &open_command)) return false;
  if (!BrowserCommandLine(open_command, target, &command_line)) return false;
  // WinExec also reports success with a value above 32.
  return WinExec(command_line.c_str(), static_cast<UINT>(show)) > 32;
}
