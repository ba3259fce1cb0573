// Resource identifiers of About.DLL: the about window and its two pictures.
#ifndef QX_RES_ABOUT_RESOURCE_H_
#define QX_RES_ABOUT_RESOURCE_H_

#define IDB_ABOUT_LOGO 1000
#define IDB_ABOUT_BACKGROUND 1001
#define IDD_ABOUT 1002
#define IDC_ABOUT_PICTURE 1000

#endif  // QX_RES_ABOUT_RESOURCE_H_
