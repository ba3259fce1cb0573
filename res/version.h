// The program's version, shared by every file's version information, the
// installer and the texts that name the version.
#ifndef QX_RES_VERSION_H_
#define QX_RES_VERSION_H_

#define QX_VERSION_MAJOR 2
#define QX_VERSION_MINOR 0
#define QX_VERSION_BUILD 1530
#define QX_VERSION_TEXT "2.0"
#define QX_VERSION_FULL_TEXT "2.0.1530.0"
#define QX_COMPANY_NAME "Vandrel"
#define QX_PRODUCT_NAME "Quellix Free"
#define QX_COPYRIGHT "Copyright (C) 2026 Vandrel"

#endif  // QX_RES_VERSION_H_
