#include "remedy/removal_engine.h"

#include "base/env.h"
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
  std::string why;
  EndProcessImage(image_path, &why);
}

RemovalResult RemovalEngine::EndProcessImage(const std::string& image_path, std::string* why) {
  // A name alone would also end every genuine program of that name.
  if (image_path.empty()) {
    *why = "the process's program file is not known";
    return RemovalResult::kFailed;
  }
  std::vector<ProcessEntry> processes;
  if (!host_->ListProcesses(&processes)) {
    *why = "the running processes could not be listed";
    return RemovalResult::kFailed;
  }
  const uint32_t self = host_->OwnProcessId();
  bool all_ended = true;
  for (const ProcessEntry& process : processes) {
    // The program never ends itself: the rest of the run and its log would
    // be lost.
    if (process.id != self && EqualsNoCase(process.fullPath, image_path) && !host_->EndProcess(process.id))
      all_ended = false;
  }
  if (all_ended) return RemovalResult::kRemoved;
  *why = "the system refused to end the process";
  return RemovalResult::kFailed;
}

bool RemovalEngine::DeleteModule(const std::string& path) {
  std::string why;
  return RemoveModule(path, &why) == RemovalResult::kRemoved;
}

RemovalResult RemovalEngine::RemoveModule(const std::string& path, std::string* why) {
  if (ItemExists(env_, path)) host_->UnregisterModule(path);
  return RemoveFileOrSchedule(path, true, why);
}

void RemovalEngine::DeleteValue(const RegistryValueName& value) { DeleteRegistryValue(registry_, host_, value); }

void RemovalEngine::DeleteKey(const std::string& path) { DeleteRegistryKey(registry_, path); }

bool RemovalEngine::DeleteFileOrSchedule(const std::string& path, bool test_existence_first) {
  std::string why;
  return RemoveFileOrSchedule(path, test_existence_first, &why) == RemovalResult::kRemoved;
}

RemovalResult RemovalEngine::RemoveFileOrSchedule(const std::string& path, bool test_existence_first,
                                                  std::string* why) {
  uint32_t error = 0;
  if (test_existence_first && LookForItem(env_, path, &error) == ItemPresence::kAbsent) return RemovalResult::kRemoved;
  // The delete's own answer says what became of the file; a file that could
  // not be looked at is still tried, and counts as gone only when deleted.
  error = 0;
  if (env_->RemoveFile(path, &error) || MeansNothingThere(error)) return RemovalResult::kRemoved;
  *why = host_->ErrorText(error);
  if (ScheduleDeleteAtRestart(env_, host_, path)) return RemovalResult::kAtRestart;
  *why += (why->empty() ? "" : "; ") + std::string("the deletion at the next start was refused");
  return RemovalResult::kFailed;
}

RemovalResult RemovalEngine::Gone(uint32_t error, std::string* why) {
  if (error == 0 || error == kErrorFileNotFound) return RemovalResult::kRemoved;
  *why = RefusalText(registry_, host_, error);
  return RemovalResult::kFailed;
}

RemovalResult RemovalEngine::RemoveFolderTree(const std::string& path, std::string* why) {
  CFolderRemover remover(env_, host_);
  // A walk that ran to its end removed the folder itself last.
  if (remover.Remove(path) && !remover.skipped()) return RemovalResult::kRemoved;
  // It stopped: only a look at the folder tells whether it is still there.
  uint32_t error = 0;
  switch (LookForItem(env_, path, &error)) {
    case ItemPresence::kAbsent:
      return RemovalResult::kRemoved;
    case ItemPresence::kUnknown:
      *why = host_->ErrorText(error);
      return RemovalResult::kFailed;
    case ItemPresence::kPresent:
      break;
  }
  *why = remover.error_code() != 0 ? remover.error_text() : "a read-only file in it was kept";
  return RemovalResult::kFailed;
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
    RemovalRowResult result;
    result.row = row;
    if (reason.id != 0) {
      // The log keeps one wording; the user reads the program's own.
      const std::string why = ReasonText(reason, host_);
      log.Write(LeftInPlaceLogLine(finding, ReasonText(reason, nullptr)));
      outcome.left_in_place.push_back(finding.path + " (" + why + ")");
      result.result = RemovalResult::kProtected;
      result.why = why;
      outcome.results.push_back(result);
      continue;
    }
    outcome.rows_to_remove.push_back(row);
    log.Write(RemovalLogLine(finding));

    switch (finding.kind) {
      case kKindProcess:
        result.result = EndProcessImage(finding.image_path, &result.why);
        break;
      case kKindObjectDll:
        result.result = RemoveModule(finding.path, &result.why);
        if (result.result != RemovalResult::kRemoved) all_deleted = false;
        break;
      case kKindRegistryValue: {
        // Gone when deleted now, or when the store found nothing there to
        // delete; any other refusal leaves it.
        uint32_t error = 0;
        DeleteRegistryValue(registry_, host_, ValueOfFinding(finding), &error);
        result.result = Gone(error, &result.why);
        break;
      }
      case kKindRegistryKey:
        result.result = Gone(DeleteRegistryKey(registry_, finding.path), &result.why);
        break;
      case kKindFile:
        result.result = RemoveFileOrSchedule(finding.path, true, &result.why);
        if (result.result != RemovalResult::kRemoved) all_deleted = false;
        break;
      case kKindFolder:
        result.result = RemoveFolderTree(finding.path, &result.why);
        break;
      case kKindCookie:
        result.result = RemoveFileOrSchedule(finding.path, false, &result.why);
        if (result.result != RemovalResult::kRemoved) all_deleted = false;
        break;
      default:
        break;
    }
    outcome.results.push_back(result);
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
