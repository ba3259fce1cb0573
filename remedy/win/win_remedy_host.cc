/*
 * Implements the host services the portable remedy code calls, on Win32. Processes are listed
 * through the process source and ended with TerminateProcess, and modules go through the
 * registration helper. Restart deletion uses MoveFileExA, found at run time, and prompts go
 * through the program's message box. Texts come from the string table, and a static_assert ties
 * the portable message ids to the resource ids so both sides name the same strings.
 */
#include "remedy/win/win_remedy_host.h"

#include <windows.h>

#include "base/win/wow64.h"
#include "fw/win/message_box.h"
#include "fw/win/module.h"
#include "fw/win/win_app.h"
#include "remedy/removal_messages.h"
#include "res/resource.h"
#include "remedy/win/module_registration.h"
#include "base/win/system_message.h"
#include "remedy/windows_folder.h"
#include "scan/win/win_process_source.h"

// A function-local static, made on the first call; every caller shares this one object.
WinRemedyHost* WinRemedyHost::Default() {
  static WinRemedyHost host;
  return &host;
}

bool WinRemedyHost::ListProcesses(std::vector<ProcessEntry>* processes) {
  return NewWinProcessSource()->Snapshot(processes);
}

uint32_t WinRemedyHost::OwnProcessId() { return GetCurrentProcessId(); }

bool WinRemedyHost::EndProcess(uint32_t id) {
  // Full access is asked for; a refused open or a process that no longer exists gives false
  // without any attempt to end it.
  HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, id);
  if (process == nullptr) return false;
  // Exit code 0. The handle is closed whether or not termination worked.
  const bool ended = TerminateProcess(process, 0) != 0;
  CloseHandle(process);
  return ended;
}

// The helper's result is not passed on; this override returns nothing.
void WinRemedyHost::UnregisterModule(const std::string& path) { ::UnregisterModule(path); }

void WinRemedyHost::RegisterModule(const std::string& path) { ::RegisterModule(path); }

// family receives dwPlatformId, for example VER_PLATFORM_WIN32_NT on the NT line.
bool WinRemedyHost::PlatformFamily(uint32_t* family) {
  // The extended structure first, the basic one when that is refused.
  OSVERSIONINFOEXA ex = {};
  ex.dwOSVersionInfoSize = sizeof(ex);  // 156 bytes
  // The cast works because the basic structure is the leading part of the extended one. A system
  // that does not accept the larger size fails this call, and the basic form is then tried.
  if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex))) {
    *family = ex.dwPlatformId;
    return true;
  }
  OSVERSIONINFOA basic = {};
  basic.dwOSVersionInfoSize = sizeof(basic);  // 148 bytes
  if (!GetVersionExA(&basic)) return false;
  *family = basic.dwPlatformId;
  return true;
}

bool WinRemedyHost::DeleteAtRestart(const std::string& path) {
  // Resolved at each call: the 9x family's kernel32 lacks it.
  typedef BOOL(WINAPI * MoveFileExFn)(LPCSTR, LPCSTR, DWORD);
  // GetModuleHandleA adds no reference, so nothing is freed afterwards.
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  MoveFileExFn move_ex = kernel == nullptr ? nullptr
                                           : reinterpret_cast<MoveFileExFn>(reinterpret_cast<void*>(
                                                 GetProcAddress(kernel, "MoveFileExA")));
  if (move_ex == nullptr) return false;
  // The real path: the restart deletes what the scan saw.
  FileRedirectionOff redirection_off;
  // A null target with MOVEFILE_DELAY_UNTIL_REBOOT asks the system to delete the file at the next
  // start instead of moving it.
  return move_ex(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

std::string WinRemedyHost::WindowsFolder() { return ::WindowsFolder(); }

void WinRemedyHost::RequestQuit() { PostQuitMessage(0); }

void WinRemedyHost::Notify(const std::string& text, const std::string& caption, Icon icon) {
  // kStop maps to a stop icon and kInformation to an information icon; any other value gives a
  // plain box.
  UINT type = icon == kStop ? MB_ICONSTOP : icon == kInformation ? MB_ICONINFORMATION : MB_OK;
  QxMessageBox(nullptr, text.c_str(), caption.c_str(), type);
}

RemedyHost::Answer WinRemedyHost::Ask(const std::string& text, const std::string& caption) {
  switch (QxMessageBox(nullptr, text.c_str(), caption.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return kYes;
    case IDNO: return kNo;
    default: return kCancel;  // Cancel, or the box closed
  }
}

bool WinRemedyHost::Confirm(const std::string& text, const std::string& caption) {
  // MB_DEFBUTTON2 makes No the default button, so pressing Enter alone does not confirm.
  return QxMessageBox(nullptr, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

std::string WinRemedyHost::ErrorText(uint32_t code) { return SystemMessageText(code); }

// The portable ids are the string table's.
static_assert(kIdsReadOnlyQuestion == IDS_READ_ONLY_QUESTION && kIdsWarningCaption == IDS_WARNING_CAPTION &&
                  kIdsErrorCaption == IDS_ERROR_CAPTION && kIdsScheduleError == IDS_SCHEDULE_ERROR &&
                  kIdsUnknownWindows == IDS_UNKNOWN_WINDOWS && kIdsLeftInPlace == IDS_LEFT_IN_PLACE &&
                  kIdsReplaceQuestion == IDS_REPLACE_QUESTION && kIdsNoItemsSelected == IDS_NO_ITEMS_SELECTED &&
                  kIdsAllItemsDeleted == IDS_ALL_DELETED && kIdsNotAllItemsDeleted == IDS_NOT_ALL_DELETED &&
                  kIdsAppCaption == AFX_IDS_APP_TITLE && kIdsPlaceDriveRoot == IDS_PLACE_DRIVE_ROOT &&
                  kIdsPlaceWindowsFolder == IDS_PLACE_WINDOWS_FOLDER &&
                  kIdsPlaceSystemFolder == IDS_PLACE_SYSTEM_FOLDER &&
                  kIdsPlaceProgramFiles == IDS_PLACE_PROGRAM_FILES && kIdsPlaceCommonFiles == IDS_PLACE_COMMON_FILES &&
                  kIdsPlaceShellFolder == IDS_PLACE_SHELL_FOLDER && kIdsPlaceStartFile == IDS_PLACE_START_FILE &&
                  kIdsPlaceProfile == IDS_PLACE_PROFILE && kIdsPlaceProfiles == IDS_PLACE_PROFILES &&
                  kIdsPlaceProgramFolder == IDS_PLACE_PROGRAM_FOLDER && kIdsPlaceHive == IDS_PLACE_HIVE &&
                  kIdsPlaceSystemKey == IDS_PLACE_SYSTEM_KEY && kIdsPlaceHolds == IDS_PLACE_HOLDS,
              "remedy/removal_messages.h and res/resource.h differ");

// The resource string is loaded by id and passed, together with name, to WithName.
std::string WinRemedyHost::Text(int id, const std::string& name) {
  return WithName(AfxLoadString(static_cast<UINT>(id)), name);
}
