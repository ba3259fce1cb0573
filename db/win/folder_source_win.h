// The Windows sources of the path variables beyond the running user's own.
#ifndef QX_DB_WIN_FOLDER_SOURCE_WIN_H_
#define QX_DB_WIN_FOLDER_SOURCE_WIN_H_

#include <windows.h>

#include <memory>
#include <string>

class FolderSource;

// The source for a user whose hive is user (open while the source is used):
// the user's folders from that hive (User Shell Folders first, with
// profile_folder for %USERPROFILE%), the machine's as ever.
std::unique_ptr<FolderSource> NewUserFolderSource(HKEY user, const std::string& profile_folder);

#endif  // QX_DB_WIN_FOLDER_SOURCE_WIN_H_
