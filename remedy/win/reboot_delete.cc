/*
 * Binds the portable restart deletion to the default Win32 Env and remedy host.
 */
#include "remedy/win/reboot_delete.h"

#include "base/env.h"
#include "remedy/restart_deletion.h"
#include "remedy/win/win_remedy_host.h"

bool ScheduleDeleteAtRestart(const std::string& path) {
  return ScheduleDeleteAtRestart(Env::Default(), WinRemedyHost::Default(), path);
}
