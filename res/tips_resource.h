// Resource identifiers of Tips.DLL.
#ifndef QX_RES_TIPS_RESOURCE_H_
#define QX_RES_TIPS_RESOURCE_H_

#define IDD_TIPS 100
#define IDI_TIPS 101
#define IDC_TIPS_ICON 1000
#define IDC_TIPS_HEADING 1001
#define IDC_TIPS_TEXT 1002
#define IDC_TIPS_NEXT 1003

// Strings: the caption's start, and the tips from IDS_TIP_FIRST on.
#define IDS_TIPS_CAPTION 200
#define IDS_TIP_FIRST 201
#define QX_TIP_COUNT 9

#endif  // QX_RES_TIPS_RESOURCE_H_
