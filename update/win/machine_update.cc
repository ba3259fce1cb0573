/*
 * Runs one web update of the program's database under the machine-wide lock. When another update
 * holds the lock, the observer is told and given SendDone, and the result keeps lock_held false
 * with outcome kFailed. Otherwise the site, the crypto and the trusted keys are built into a
 * ReleaseTrust and handed to WebUpdate::Run.
 */
#include "update/win/machine_update.h"

#include <windows.h>

#include <memory>
#include <utility>

#include "base/env.h"
#include "base/win/program_settings.h"
#include "update/release_crypto.h"
#include "update/update_keys.h"
#include "update/update_observer.h"
#include "update/win/update_machine_lock.h"
#include "update/win/wininet_site.h"

MachineUpdateResult RunMachineUpdate(UpdateObserver* observer, const std::string& folder) {
  MachineUpdateResult result;
  UpdateMachineLock lock;
  if (!lock.held()) {
    observer->Inform(UpdateNotice::kAnotherUpdateRunning);
    observer->SendDone(1, 1);
    return result;
  }
  result.lock_held = true;
  // The server is read now, so a changed setting counts from the next update.
  CWinInetSite site(ConfiguredMakerServer());
  std::unique_ptr<ReleaseCrypto> crypto = NewPlatformReleaseCrypto();
  TrustedKeys trusted = LoadTrustedUpdateKeys();
  ReleaseTrust trust;
  trust.keys = std::move(trusted.keys);
  // crypto is owned here and trust holds only its pointer, so crypto must outlive update.Run().
  trust.crypto = crypto.get();
  trust.description = std::move(trusted.description);
  WebUpdate update(Env::Default(), folder, &site, observer, std::move(trust));
  // A download name of this update's own.
  update.set_download_name("~vizuz." + std::to_string(GetCurrentProcessId()) + "." +
                           std::to_string(GetCurrentThreadId()) + ".dat");
  result.outcome = update.Run();
  return result;
}
