#include "remedy/removal_engine.h"

#include "base/text.h"
#include "db/item_kind.h"
#include "remedy/folder_remover.h"
#include "remedy/item_exists.h"
#include "remedy/log_file.h"
#include "remedy/protected_places.h"
#include "remedy/registry_items.h"
#include "remedy/remedy_host.h"
#include "remedy/removal_messages.h"
#include "remedy/restart_deletion.h"

void RemovalEngine::EndProcess(const std::string& image_path) {
  // A name alone would also end every genuine program of that name.
  if (image_path.empty()) return;
  std::vector<ProcessEntry> processes;
  if (!host_->ListProcesses(&processes)) return;
  const uint32_t self = host_->OwnProcessId();
  for (const ProcessEntry& process : processes) {
    // The program never ends itself: the rest of the run and its log would
    // be lost.
    if (process.id != self && EqualsNoCase(process.fullPath, image_path)) host_->EndProcess(process.id);
  }
}

bool RemovalEngine::DeleteModule(const std::string& path) {
  if (ItemExists(env_, path)) host_->UnregisterModule(path);
  return DeleteFileOrSchedule(path, true);
}

void RemovalEngine::DeleteValue(const RegistryValueName& value) { DeleteRegistryValue(registry_, host_, value); }

void RemovalEngine::DeleteKey(const std::string& path) { DeleteRegistryKey(registry_, path); }

bool RemovalEngine::DeleteFileOrSchedule(const std::string& path, bool test_existence_first) {
  if (!test_existence_first || ItemExists(env_, path)) env_->RemoveFile(path);
  if (!ItemExists(env_, path)) return true;
  ScheduleDeleteAtRestart(env_, host_, path);
  return false;
}

void RemovalEngine::DeleteFolder(const std::string& path) {
  CFolderRemover remover(env_, host_);
  remover.Remove(path);  // its outcome is not reported
}

RemovalOutcome RemovalEngine::DeleteChecked(const std::vector<RemovalRow>& rows, const std::string& log_folder) {
  RemovalOutcome outcome;
  CLogFile log(env_);
  if (!log.Open(log_folder)) return outcome;
  outcome.ran = true;

  bool any_checked = false;
  bool all_deleted = true;
  for (size_t row = 0; row < rows.size(); ++row) {
    if (!rows[row].checked || rows[row].finding == nullptr) continue;
    any_checked = true;
    const FoundItem& finding = *rows[row].finding;
    // Whatever a finding says, the places the system or this program needs
    // stay, and the log says so.
    // A process is judged by its image.
    const std::string& place = finding.kind == kKindProcess ? finding.image_path : finding.path;
    const ProtectionReason reason =
        protected_ != nullptr ? protected_->ReasonIdFor(finding.kind, place) : ProtectionReason();
    if (reason.id != 0) {
      // The log keeps one wording; the user reads the program's own.
      log.Write(LeftInPlaceLogLine(finding, ReasonText(reason, nullptr)));
      outcome.left_in_place.push_back(finding.path + " (" + ReasonText(reason, host_) + ")");
      continue;
    }
    outcome.rows_to_remove.push_back(row);
    log.Write(RemovalLogLine(finding));

    switch (finding.kind) {
      case kKindProcess:
        EndProcess(finding.image_path);
        break;
      case kKindObjectDll:
        if (!DeleteModule(finding.path)) all_deleted = false;
        break;
      case kKindRegistryValue:
        DeleteValue(ValueOfFinding(finding));
        break;
      case kKindRegistryKey:
        DeleteKey(finding.path);
        break;
      case kKindFile:
        if (!DeleteFileOrSchedule(finding.path, true)) all_deleted = false;
        break;
      case kKindFolder:
        DeleteFolder(finding.path);
        break;
      case kKindCookie:
        if (!DeleteFileOrSchedule(finding.path, false)) all_deleted = false;
        break;
      default:
        break;
    }
  }

  if (!any_checked) {
    outcome.message_id = kIdsNoItemsSelected;
  } else if (all_deleted) {
    outcome.message_id = kIdsAllItemsDeleted;
  } else {
    outcome.message_id = kIdsNotAllItemsDeleted;
  }
  return outcome;
}
