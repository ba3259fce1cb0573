// The Delete command of the results page on Windows: the portable removal
// engine over the Win32 Env, registry and host, and its result message.
#ifndef QX_REMEDY_WIN_REMOVAL_ENGINE_H_
#define QX_REMEDY_WIN_REMOVAL_ENGINE_H_

#include <windows.h>

#include <string>
#include <vector>

#include "remedy/removal_engine.h"

class PathVariableTable;

// Runs one Delete command with its removal log in log_folder and shows the
// result message with owner as its owner window. The system's folders that
// removal protects are those of folders (the loaded database's path
// variables).
RemovalOutcome DeleteCheckedFindings(const std::vector<RemovalRow>& rows, HWND owner,
                                     const PathVariableTable& folders, const std::string& log_folder);

// The same with the removal log folder below the program folder.
RemovalOutcome DeleteCheckedFindings(const std::vector<RemovalRow>& rows, HWND owner,
                                     const PathVariableTable& folders);

#endif  // QX_REMEDY_WIN_REMOVAL_ENGINE_H_
