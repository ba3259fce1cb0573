// Deletion at the next start of Windows for a file that cannot be deleted
// now: MoveFileExA on the NT family, WININIT.INI on the 95/98/Me family.
#ifndef QX_REMEDY_WIN_REBOOT_DELETE_H_
#define QX_REMEDY_WIN_REBOOT_DELETE_H_

#include <string>

// Chooses the mechanism by the Windows platform family at the call. When
// scheduling fails, shows "Changing Registry Settings - ERROR!"; on an
// unknown platform shows "Unknown windows version" and posts a quit.
// Returns whether the file is scheduled.
bool ScheduleDeleteAtRestart(const std::string& path);

// The 95/98/Me way: appends "NULL=<path>" to the rename section of
// WININIT.INI in the Windows folder. An existing file that cannot be read
// completely is left untouched (and false returned) rather than written back
// without its unread lines. Shows nothing.
bool ScheduleInWininit(const std::string& path);

#endif  // QX_REMEDY_WIN_REBOOT_DELETE_H_
