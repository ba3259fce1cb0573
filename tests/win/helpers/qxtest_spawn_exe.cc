// Starts the command line that follows its own name and waits for it to
// end, so that a test can start a host program (under Wine) from a process
// other than its own.
#include <windows.h>

#include <string>

int main() {
  const char* line = GetCommandLineA();
  // Past this program's own name, quoted or not.
  if (*line == '"') {
    ++line;
    while (*line && *line != '"') ++line;
    if (*line) ++line;
  } else {
    while (*line && *line != ' ') ++line;
  }
  while (*line == ' ') ++line;
  std::string command = line;
  if (command.empty()) return 2;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) return 1;
  WaitForSingleObject(info.hProcess, INFINITE);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return 0;
}
