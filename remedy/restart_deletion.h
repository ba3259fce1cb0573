// Deletion at the next start of Windows for a file that cannot be deleted
// now: the NT family's record (through the host), or a line in the rename
// section of WININIT.INI on the 95/98/Me family.
#ifndef QX_REMEDY_RESTART_DELETION_H_
#define QX_REMEDY_RESTART_DELETION_H_

#include <string>

class Env;
class RemedyHost;

// Chooses the mechanism by the platform family at the call. When recording
// fails, shows "Changing Registry Settings - ERROR!"; on an unknown platform
// shows "Unknown windows version" and asks the program to quit. Returns
// whether the file is recorded. Nothing is done when the family is unknown
// to the system itself.
bool ScheduleDeleteAtRestart(Env* env, RemedyHost* host, const std::string& path);

// The 95/98/Me way: appends "NULL=<path>" to the rename section of
// WININIT.INI in windows_folder. An existing file that cannot be read
// completely is left untouched (and false returned) rather than written back
// without its unread lines. Shows nothing.
bool ScheduleInWininit(Env* env, const std::string& windows_folder, const std::string& path);

#endif  // QX_REMEDY_RESTART_DELETION_H_
