// quellix-scan --update: the program's web update with its progress on
// standard error and one line of outcome.
#ifndef QX_TOOLS_QUELLIX_SCAN_CONSOLE_UPDATE_H_
#define QX_TOOLS_QUELLIX_SCAN_CONSOLE_UPDATE_H_

#include <string>

// Updates the database of program_folder (with its trailing "\") under the
// machine's update lock. The outcome line goes to standard output when
// outcome_on_stdout (as a JSON document with json), else to standard
// error. True when the database was updated or is the newest.
bool RunConsoleUpdate(const std::string& program_folder, bool outcome_on_stdout, bool json);

#endif  // QX_TOOLS_QUELLIX_SCAN_CONSOLE_UPDATE_H_
