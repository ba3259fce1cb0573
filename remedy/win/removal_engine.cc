#include "remedy/win/removal_engine.h"

#include <shlwapi.h>
#include <tlhelp32.h>

#include "base/win/system_message.h"
#include "db/item_kind.h"
#include "fw/win/message_box.h"
#include "remedy/log_file.h"
#include "remedy/removal_messages.h"
#include "remedy/win/folder_remover.h"
#include "remedy/win/item_exists.h"
#include "remedy/win/module_registration.h"
#include "remedy/win/reboot_delete.h"
#include "remedy/win/registry_path.h"

namespace {

std::string UpperCaseA(const std::string& text) {
  std::string upper = text;
  if (!upper.empty()) CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
  return upper;
}

}  // namespace

void TerminateProcessesNamed(const std::string& exe_name) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  const std::string wanted = UpperCaseA(exe_name);
  const DWORD self = GetCurrentProcessId();
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32First(snapshot, &entry); more;
       more = Process32Next(snapshot, &entry)) {
    // The program never ends itself: the rest of the run and its log would
    // be lost.
    if (entry.th32ProcessID == self || UpperCaseA(entry.szExeFile) != wanted) continue;
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, entry.th32ProcessID);
    if (process == nullptr) continue;
    TerminateProcess(process, 0);
    CloseHandle(process);
  }
  CloseHandle(snapshot);
}

void DeleteRegistryValue(const std::string& path) {
  HKEY root;
  std::string rest;
  if (!SplitRegistryPath(path, &root, &rest)) return;
  size_t slash = rest.rfind('\\');
  std::string key_path = slash == std::string::npos ? std::string() : rest.substr(0, slash);
  std::string value_name = slash == std::string::npos ? rest : rest.substr(slash + 1);
  HKEY key;
  if (RegOpenKeyExA(root, key_path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  LONG result = RegDeleteValueA(key, value_name.c_str());
  if (result != ERROR_SUCCESS) {
    QxMessageBox(nullptr, SystemMessageText(static_cast<DWORD>(result)).c_str(), kErrorCaption,
                 MB_ICONINFORMATION);
  }
  RegCloseKey(key);
}

void DeleteRegistryKey(const std::string& path) {
  HKEY root;
  std::string key_path;
  if (!SplitRegistryPath(path, &root, &key_path)) return;
  // A path naming a whole root ("HKEY_CURRENT_USER\") would wipe the hive.
  if (key_path.empty()) return;
  SHDeleteKeyA(root, key_path.c_str());
}

bool DeleteFileOrSchedule(const std::string& path, bool test_existence_first) {
  if (!test_existence_first || ItemExists(path)) DeleteFileA(path.c_str());
  if (!ItemExists(path)) return true;
  ScheduleDeleteAtRestart(path);
  return false;
}

RemovalOutcome DeleteCheckedFindings(const std::vector<RemovalRow>& rows, HWND owner,
                                     const std::string& log_folder) {
  RemovalOutcome outcome;
  CLogFile log;
  if (!log.Open(log_folder)) return outcome;
  outcome.ran = true;

  bool any_checked = false;
  bool all_deleted = true;
  for (size_t row = 0; row < rows.size(); ++row) {
    if (!rows[row].checked || rows[row].finding == nullptr) continue;
    any_checked = true;
    outcome.rows_to_remove.push_back(row);
    const FoundItem& finding = *rows[row].finding;
    log.Write(RemovalLogLine(finding));

    switch (finding.kind) {
      case kKindProcess:
        TerminateProcessesNamed(finding.path);
        break;
      case kKindObjectDll:
        if (ItemExists(finding.path)) UnregisterModule(finding.path);
        if (!DeleteFileOrSchedule(finding.path, true)) all_deleted = false;
        break;
      case kKindRegistryValue:
        DeleteRegistryValue(finding.path);
        break;
      case kKindRegistryKey:
        DeleteRegistryKey(finding.path);
        break;
      case kKindFile:
        if (!DeleteFileOrSchedule(finding.path, true)) all_deleted = false;
        break;
      case kKindFolder: {
        CFolderRemover remover;
        remover.Remove(finding.path);  // its outcome is not reported
        break;
      }
      case kKindCookie:
        if (!DeleteFileOrSchedule(finding.path, false)) all_deleted = false;
        break;
      default:
        break;
    }
  }

  if (!any_checked) {
    outcome.message_id = kIdsNoItemsSelected;
    QxMessageBox(owner, kNoItemsSelectedText, kAppCaption, MB_ICONSTOP);
  } else if (all_deleted) {
    outcome.message_id = kIdsAllItemsDeleted;
    QxMessageBox(owner, kAllItemsDeletedText, kAppCaption, MB_ICONINFORMATION);
  } else {
    outcome.message_id = kIdsNotAllItemsDeleted;
    QxMessageBox(owner, kNotAllItemsDeletedText, kAppCaption, MB_ICONINFORMATION);
  }
  return outcome;
}

RemovalOutcome DeleteCheckedFindings(const std::vector<RemovalRow>& rows, HWND owner) {
  return DeleteCheckedFindings(rows, owner, LogFolderPath(kRemoveLogFolder));
}
