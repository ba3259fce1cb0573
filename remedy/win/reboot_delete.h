// Deletion at the next start of Windows with the Win32 Env and host, for the
// callers that have no engine of their own at hand.
#ifndef QX_REMEDY_WIN_REBOOT_DELETE_H_
#define QX_REMEDY_WIN_REBOOT_DELETE_H_

#include <string>

// ScheduleDeleteAtRestart of remedy/restart_deletion.h on this system.
bool ScheduleDeleteAtRestart(const std::string& path);

#endif  // QX_REMEDY_WIN_REBOOT_DELETE_H_
