#include "remedy/win/reboot_delete.h"

#include <windows.h>

#include "fw/win/message_box.h"
#include "remedy/ini_file.h"
#include "remedy/removal_messages.h"
#include "remedy/windows_folder.h"
#include "remedy/win/item_exists.h"

namespace {

// The platform identifier from GetVersionExA, asked with the extended
// structure first and the basic one when that is refused; false if both fail.
bool GetPlatformId(DWORD* id) {
  OSVERSIONINFOEXA ex = {};
  ex.dwOSVersionInfoSize = sizeof(ex);  // 156 bytes
  if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex))) {
    *id = ex.dwPlatformId;
    return true;
  }
  OSVERSIONINFOA basic = {};
  basic.dwOSVersionInfoSize = sizeof(basic);  // 148 bytes
  if (!GetVersionExA(&basic)) return false;
  *id = basic.dwPlatformId;
  return true;
}

// MoveFileExA is resolved at each call: the 9x family's kernel32 lacks it.
bool ScheduleWithMoveFileEx(const std::string& path) {
  typedef BOOL(WINAPI * MoveFileExFn)(LPCSTR, LPCSTR, DWORD);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  MoveFileExFn move_ex = kernel == nullptr ? nullptr
                                           : reinterpret_cast<MoveFileExFn>(reinterpret_cast<void*>(
                                                 GetProcAddress(kernel, "MoveFileExA")));
  if (move_ex == nullptr) return false;
  return move_ex(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

void ShowScheduleError() { QxMessageBox(nullptr, kScheduleErrorText, kAppCaption, MB_OK); }

}  // namespace

bool ScheduleInWininit(const std::string& path) {
  if (WindowsFolder().empty()) return false;
  CIniFile ini;
  ini.SetFileName("WININIT.INI");
  // A missing file starts empty; one that is there but cannot be read to its
  // end would lose its unread lines if written back, so it stays as it is.
  if (!ini.Load() && ItemExists(ini.file_path())) return false;
  ini.AddEntry("rename", "NULL", path);
  return ini.Save();
}

bool ScheduleDeleteAtRestart(const std::string& path) {
  DWORD platform;
  if (!GetPlatformId(&platform)) return false;  // nothing to go by
  switch (platform) {
    case VER_PLATFORM_WIN32_NT:
      if (ScheduleWithMoveFileEx(path)) return true;
      ShowScheduleError();
      return false;
    case VER_PLATFORM_WIN32_WINDOWS:
      if (ScheduleInWininit(path)) return true;
      ShowScheduleError();
      return false;
    default:
      QxMessageBox(nullptr, kUnknownWindowsText, kAppCaption, MB_ICONSTOP);
      PostQuitMessage(0);
      return false;
  }
}
