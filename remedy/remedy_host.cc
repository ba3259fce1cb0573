#include "remedy/remedy_host.h"

#include "remedy/removal_messages.h"

std::string WithName(std::string text, const std::string& name) {
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

std::string RemedyHost::Text(int id, const std::string& name) {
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
    default: break;
  }
  return WithName(text, name);
}
