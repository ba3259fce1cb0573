// The texts removal, quarantine, restore and the reboot-time deletion show,
// by their string table ids (res/resource.h holds the same numbers). The
// program loads them from its string table through RemedyHost::Text; the
// portable wording of each is that method's default, for a front end
// without the table.
#ifndef QX_REMEDY_REMOVAL_MESSAGES_H_
#define QX_REMEDY_REMOVAL_MESSAGES_H_

// The Delete command's result.
constexpr int kIdsNoItemsSelected = 141;
constexpr int kIdsAllItemsDeleted = 146;
constexpr int kIdsNotAllItemsDeleted = 147;

// Asked for each read-only file inside a folder being removed; "%s" is its
// name. Its caption.
constexpr int kIdsReadOnlyQuestion = 327;
constexpr int kIdsWarningCaption = 328;
// Caption of the system's text when a registry value is not deleted.
constexpr int kIdsErrorCaption = 329;
// The reboot-time deletion's failures.
constexpr int kIdsScheduleError = 330;
constexpr int kIdsUnknownWindows = 331;
// Before the list of findings left in place, one a line with the reason.
constexpr int kIdsLeftInPlace = 332;
// Asked before a restore puts an item where a file now is; "%s" is its name.
constexpr int kIdsReplaceQuestion = 333;
// What a place left in place is: the reasons named beside it.
constexpr int kIdsPlaceDriveRoot = 336;
constexpr int kIdsPlaceWindowsFolder = 337;
constexpr int kIdsPlaceSystemFolder = 338;
constexpr int kIdsPlaceProgramFiles = 339;
constexpr int kIdsPlaceCommonFiles = 340;
constexpr int kIdsPlaceShellFolder = 341;
constexpr int kIdsPlaceStartFile = 342;
constexpr int kIdsPlaceProfile = 343;
constexpr int kIdsPlaceProfiles = 344;
constexpr int kIdsPlaceProgramFolder = 345;
constexpr int kIdsPlaceHive = 346;
constexpr int kIdsPlaceSystemKey = 347;
// A folder that holds such a place; "%s" is what it holds.
constexpr int kIdsPlaceHolds = 348;
// Caption of the program's plain message boxes: its title.
constexpr int kIdsAppCaption = 0xE000;

#endif  // QX_REMEDY_REMOVAL_MESSAGES_H_
