// The Delete command of the results page: removes the checked findings in
// row order, each by its kind, logging each one first.
#ifndef QX_REMEDY_WIN_REMOVAL_ENGINE_H_
#define QX_REMEDY_WIN_REMOVAL_ENGINE_H_

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "scan/found_item.h"

// One row of the results list: the finding it stands for and its check box.
struct RemovalRow {
  const FoundItem* finding = nullptr;
  bool checked = false;
};

struct RemovalOutcome {
  // False when the removal log could not be created: then nothing was
  // removed, nothing was shown, and every row stays.
  bool ran = false;
  // The rows to take out of the list (the checked ones), ascending.
  std::vector<size_t> rows_to_remove;
  // The result shown: 141 nothing checked, 146 all deleted, 147 some file
  // left for the next start; 0 when the command did not run.
  int message_id = 0;
};

// Runs one Delete command: opens a removal log in log_folder, then for each
// checked row writes its log line and removes the finding (processes ended,
// modules unregistered and deleted, registry values and keys deleted, files
// and cookies deleted or scheduled for the next start, folder trees
// removed), and shows the result message with owner as its owner window.
RemovalOutcome DeleteCheckedFindings(const std::vector<RemovalRow>& rows, HWND owner,
                                     const std::string& log_folder);

// The same with the removal log folder below the program folder.
RemovalOutcome DeleteCheckedFindings(const std::vector<RemovalRow>& rows, HWND owner);

// The single removals, one per kind; each ignores what the system refuses
// except where the Delete command says otherwise. The file-like ones return
// whether the item is gone now (otherwise it is scheduled for the next
// start of Windows).
void TerminateProcessesNamed(const std::string& exe_name);
void DeleteRegistryValue(const std::string& path);
void DeleteRegistryKey(const std::string& path);
bool DeleteFileOrSchedule(const std::string& path, bool test_existence_first);

#endif  // QX_REMEDY_WIN_REMOVAL_ENGINE_H_
