// The fixed texts the removal engine and the reboot-time deletion show; the
// string table holds the numbered ones under the same ids.
#ifndef QX_REMEDY_REMOVAL_MESSAGES_H_
#define QX_REMEDY_REMOVAL_MESSAGES_H_

constexpr int kIdsNoItemsSelected = 141;
constexpr int kIdsAllItemsDeleted = 146;
constexpr int kIdsNotAllItemsDeleted = 147;

constexpr char kNoItemsSelectedText[] = "No items are selected";
constexpr char kAllItemsDeletedText[] = "All selected items are successfully deleted";
constexpr char kNotAllItemsDeletedText[] =
    "Not all items are successfully deleted. Please reboot, so the program can delete the "
    "items left";

constexpr char kScheduleErrorText[] = "Changing Registry Settings - ERROR!";
constexpr char kUnknownWindowsText[] = "Unknown windows version";

// Asked for each read-only file inside a folder being removed, after its name.
constexpr char kReadOnlyQuestionTail[] = " is read olny. Do you want to delete it?";
constexpr char kReadOnlyCaption[] = "Warning";
constexpr char kErrorCaption[] = "Error";

// Before the list of findings left in place, one a line with the reason.
constexpr char kLeftInPlaceIntro[] =
    "These items were left in place, because Windows or this program needs them:";

// Asked before a restore puts an item where a file now is, after its name.
constexpr char kReplaceQuestionTail[] =
    " already exists. Do you want to replace it with the item from the quarantine?";

// Caption of the program's plain message boxes: the frame's title.
constexpr char kAppCaption[] = "Quellix Free";

#endif  // QX_REMEDY_REMOVAL_MESSAGES_H_
