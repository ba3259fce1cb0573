// Resource identifiers of quellix.exe: dialogs, controls, menu commands,
// strings, icons and bitmaps. Shared by the resource script and the code.
#ifndef QX_RES_RESOURCE_H_
#define QX_RES_RESOURCE_H_

// Dialogs.
#define IDD_WIZARD_FRAME 102

// Wizard frame controls.
#define IDC_FRAME_CLOSE 1001
#define IDC_FRAME_NEXT 1002
#define IDC_FRAME_PREVIOUS 1003
#define IDC_FRAME_LINE 1009

// Menu and its commands.
#define IDR_MAIN_MENU 157
#define ID_FILE_EXIT 158
#define ID_TOOLS_IGNORE_LIST 159
#define ID_TOOLS_QUARANTINE_LIST 160
#define ID_HELP_HELP 161
#define ID_HELP_ABOUT 162
#define ID_FILE_CHECK_UPDATES 163
#define ID_HELP_TIP_OF_THE_DAY 164

// Strings.
#define IDS_SELECT_DRIVE 135
#define IDS_SELECT_PATH 136
#define IDS_NO_SPYWARE_FOUND 137
#define IDS_STARTING_SCAN 138
#define IDS_IGNORE_LIST_WRONG 139
#define IDS_ADDED_TO_IGNORE_LIST 140
#define IDS_NO_ITEMS_SELECTED 141
#define IDS_DELETE_SELECTED 142
#define IDS_QUARANTINED 143
#define IDS_RESTORED 144
#define IDS_DELETE_QUARANTINED 145
#define IDS_ALL_DELETED 146
#define IDS_NOT_ALL_DELETED 147
#define IDS_PLEASE_WAIT 149
#define IDS_PREPARING_DATABASE 150
#define IDS_DATABASE_LOADING_ERROR 151
#define IDS_REPORT_COLLECTED 161
#define IDS_REPORT_GENERATING 162
#define IDS_REPORT_SENDING 163

// Icons: the program's, and one per item kind in the image list order
// cookie, object/DLL, file, folder, process, registry.
#define IDI_PROGRAM 204
#define IDI_KIND_COOKIE 143
#define IDI_KIND_MODULE 144
#define IDI_KIND_FILE 145
#define IDI_KIND_PROCESS 147
#define IDI_KIND_REGISTRY 148
#define IDI_KIND_FOLDER 149

// Bitmaps: the wizard pages' header banner, the program logo, the advert.
#define IDB_HEADER 130
#define IDB_LOGO 150
#define IDB_ADVERT 207

#endif  // QX_RES_RESOURCE_H_
