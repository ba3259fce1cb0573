// Replacing a file on the 9x family, which has no replacing rename
// (MoveFileExA): the Win32 Env's RenameReplacing falls back on it there.
#ifndef QX_BASE_WIN_FILE_REPLACE_H_
#define QX_BASE_WIN_FILE_REPLACE_H_

#include <string>

// The old file steps aside (to + ".~old"), the new one takes its name, and
// the old one comes back when that rename fails. False with both files in
// their places when it cannot be done.
bool ReplaceFileByRenames(const std::string& from, const std::string& to);

#endif  // QX_BASE_WIN_FILE_REPLACE_H_
