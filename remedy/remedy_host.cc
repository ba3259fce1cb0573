/*
 * Gives RemedyUser::Text its default: the portable wording for each message id, with the first
 * "%s" filled in by a name. PortableText picks the fixed string for the id, and WithName does the
 * substitution. A front end with its own string table overrides Text instead.
 */
#include "remedy/remedy_host.h"

#include "remedy/removal_messages.h"

std::string WithName(std::string text, const std::string& name) {
  // Only the first "%s" is replaced, and name goes in as it is, so a "%s" inside name stays. For
  // example, "%s already exists..." with "a.dll" becomes "a.dll already exists...". A text without
  // "%s" comes back unchanged.
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

std::string PortableText(int id, const std::string& name) {
  // An id with no case here keeps this empty text, so Text returns "" whatever name is.
  const char* text = "";
  switch (id) {
    case kIdsNoItemsSelected: text = "No items are selected"; break;
    case kIdsAllItemsDeleted: text = "All selected items are successfully deleted"; break;
    case kIdsNotAllItemsDeleted:
      text = "Not all items are successfully deleted. Please reboot, so the program can delete the items left";
      break;
    case kIdsReadOnlyQuestion: text = "%s is read olny. Do you want to delete it?"; break;
    case kIdsWarningCaption: text = "Warning"; break;
    case kIdsErrorCaption: text = "Error"; break;
    case kIdsScheduleError: text = "Changing Registry Settings - ERROR!"; break;
    case kIdsUnknownWindows: text = "Unknown windows version"; break;
    case kIdsLeftInPlace: text = "These items were left in place, because Windows or this program needs them:"; break;
    case kIdsReplaceQuestion:
      text = "%s already exists. Do you want to replace it with the item from the quarantine?";
      break;
    case kIdsAppCaption: text = "Quellix Free"; break;
    case kIdsPlaceDriveRoot: text = "a drive root"; break;
    case kIdsPlaceWindowsFolder: text = "the Windows folder"; break;
    case kIdsPlaceSystemFolder: text = "the system folder"; break;
    case kIdsPlaceProgramFiles: text = "the Program Files folder"; break;
    case kIdsPlaceCommonFiles: text = "the Common Files folder"; break;
    case kIdsPlaceShellFolder: text = "a shell folder"; break;
    case kIdsPlaceStartFile: text = "a file Windows needs to start"; break;
    case kIdsPlaceProfile: text = "a user's profile folder"; break;
    case kIdsPlaceProfiles: text = "the profiles folder"; break;
    case kIdsPlaceProgramFolder: text = "this program's own folder"; break;
    case kIdsPlaceHive: text = "a registry hive"; break;
    case kIdsPlaceSystemKey: text = "a registry key the system needs"; break;
    // The name here is the wording of what the folder holds, such as another place text.
    case kIdsPlaceHolds: text = "it holds %s"; break;
    default: break;
  }
  return WithName(text, name);
}

// name defaults to "" in the header, so a "%s" text asked for without a name loses its "%s" and
// begins or ends with the space beside it.
std::string RemedyUser::Text(int id, const std::string& name) { return PortableText(id, name); }
