#include "remedy/restart_deletion.h"

#include "base/env.h"
#include "remedy/ini_file.h"
#include "remedy/item_exists.h"
#include "remedy/remedy_host.h"
#include "remedy/removal_messages.h"

bool ScheduleInWininit(Env* env, const std::string& windows_folder, const std::string& path) {
  if (windows_folder.empty()) return false;
  CIniFile ini(env);
  ini.SetFilePath(IniFilePathFor("WININIT.INI", windows_folder));
  // A missing file starts empty; one that is there but cannot be read to its
  // end would lose its unread lines if written back, so it stays as it is.
  if (!ini.Load() && ItemExists(env, ini.file_path())) return false;
  ini.AddEntry("rename", "NULL", path);
  return ini.Save();
}

bool ScheduleDeleteAtRestart(Env* env, RemedyHost* host, const std::string& path) {
  uint32_t family;
  if (!host->PlatformFamily(&family)) return false;  // nothing to go by
  bool recorded;
  switch (family) {
    case kFamilyNt:
      recorded = host->DeleteAtRestart(path);
      break;
    case kFamilyWin9x:
      recorded = ScheduleInWininit(env, host->WindowsFolder(), path);
      break;
    default:
      host->Notify(host->Text(kIdsUnknownWindows), host->Text(kIdsAppCaption), RemedyHost::kStop);
      host->RequestQuit();
      return false;
  }
  if (!recorded) host->Notify(host->Text(kIdsScheduleError), host->Text(kIdsAppCaption), RemedyHost::kPlain);
  return recorded;
}
