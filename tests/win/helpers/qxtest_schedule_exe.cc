// Runs reboot-time scheduling in a process of its own, so a test can give
// it another Windows version (Wine's per-program Version setting).
//   qxtest_schedule.exe REPORT PATH...
// Writes to REPORT: "platform=N", then per path "scheduled=0|1", and every
// message box as "box=text|caption|type"; "quit=1" when a quit was posted.
#include <windows.h>

#include <cstdio>
#include <string>

#include "fw/win/message_box.h"
#include "remedy/win/reboot_delete.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::FILE* report = std::fopen(argv[1], "wb");
  if (report == nullptr) return 3;
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  GetVersionExA(&version);
  std::fprintf(report, "platform=%lu\n", static_cast<unsigned long>(version.dwPlatformId));
  SetMessageBoxHandler([report](HWND, const char* text, const char* caption, UINT type) {
    std::fprintf(report, "box=%s|%s|%u\n", text, caption, type);
    return IDOK;
  });
  for (int i = 2; i < argc; ++i) {
    std::fprintf(report, "scheduled=%d\n", ScheduleDeleteAtRestart(argv[i]) ? 1 : 0);
  }
  MSG msg;
  if (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) std::fprintf(report, "quit=1\n");
  std::fclose(report);
  return 0;
}
