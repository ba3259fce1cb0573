// The program's web update of its database as both front ends run it: under
// the machine-wide update lock, against the configured maker's server, with
// every check of a signed release.
#ifndef QX_UPDATE_WIN_MACHINE_UPDATE_H_
#define QX_UPDATE_WIN_MACHINE_UPDATE_H_

#include <string>

#include "update/web_update.h"

class UpdateObserver;

// How RunMachineUpdate ended: the web update's own outcome, or that another
// update held the lock (the observer was told, and nothing was done).
struct MachineUpdateResult {
  bool lock_held = false;
  UpdateOutcome outcome = UpdateOutcome::kFailed;
};

// Updates the database of folder (the program folder, with its trailing
// separator), telling observer as it goes.
MachineUpdateResult RunMachineUpdate(UpdateObserver* observer, const std::string& folder);

#endif  // QX_UPDATE_WIN_MACHINE_UPDATE_H_
