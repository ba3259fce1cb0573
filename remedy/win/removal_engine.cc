/*
 * Runs the portable removal engine's Delete command with Win32 parts and shows its outcome in
 * message boxes. The engine gets a local registry source, the default Env and host, and protected
 * places built from the database's folder variables and the program folder. After DeleteChecked
 * returns, any items left in place are listed in one box, and then one message is chosen by the
 * outcome's message id.
 */
#include "remedy/win/removal_engine.h"

#include "base/env.h"
#include "db/path_variables.h"
#include "fw/win/message_box.h"
#include "remedy/log_file.h"
#include "remedy/protected_places.h"
#include "remedy/removal_messages.h"
#include "remedy/win/win_remedy_host.h"
#include "scan/win/win_registry_source.h"

RemovalOutcome DeleteCheckedFindings(const std::vector<RemovalRow>& rows, HWND owner,
                                     const PathVariableTable& folders, const std::string& log_folder) {
  WinRegistrySource registry;
  RemovalEngine engine(Env::Default(), &registry, WinRemedyHost::Default());
  // The engine is given the address of this local, which lives until this function returns.
  ProtectedPlaces places(folders, Env::Default()->ProgramFolder());
  engine.SetProtectedPlaces(&places);
  RemovalOutcome outcome = engine.DeleteChecked(rows, log_folder);
  RemedyHost* host = WinRemedyHost::Default();
  const std::string caption = host->Text(kIdsAppCaption);
  if (!outcome.left_in_place.empty()) {
    std::string text = host->Text(kIdsLeftInPlace);
    // Each item that stayed goes on its own line below the heading text.
    for (const std::string& item : outcome.left_in_place) text += "\n" + item;
    QxMessageBox(owner, text.c_str(), caption.c_str(), MB_ICONINFORMATION);
  }
  switch (outcome.message_id) {
    case kIdsNoItemsSelected:
      QxMessageBox(owner, host->Text(kIdsNoItemsSelected).c_str(), caption.c_str(), MB_ICONSTOP);
      break;
    case kIdsAllItemsDeleted:
    case kIdsNotAllItemsDeleted:
      QxMessageBox(owner, host->Text(outcome.message_id).c_str(), caption.c_str(), MB_ICONINFORMATION);
      break;
    default:  // the command did not run: nothing is shown
      break;
  }
  return outcome;
}

RemovalOutcome DeleteCheckedFindings(const std::vector<RemovalRow>& rows, HWND owner,
                                     const PathVariableTable& folders) {
  return DeleteCheckedFindings(rows, owner, folders, LogFolderPath(kRemoveLogFolder));
}
