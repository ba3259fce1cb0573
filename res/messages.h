// The program's private window messages, between worker threads, pages and
// the wizard frame.
#ifndef QX_RES_MESSAGES_H_
#define QX_RES_MESSAGES_H_

#include <windows.h>

// Loading page to frame: show the scanning page and start the scan.
constexpr UINT WM_WIZ_START_SCAN = WM_USER + 100;  // 0x0464
// Observer thread to scanning page: wParam points to a ScanStatus copy.
constexpr UINT WM_SCAN_STATUS = WM_USER + 101;  // 0x0465
// Scanning page or frame to frame: show the results page.
constexpr UINT WM_WIZ_SHOW_RESULTS = WM_USER + 102;  // 0x0466
// Scanning page to frame: wParam 1 enables Previous, lParam 1 enables Next.
constexpr UINT WM_WIZ_ENABLE_NAV = WM_USER + 103;  // 0x0467
// Quarantine job to its progress dialog.
constexpr UINT WM_QUARANTINE_DONE = WM_USER + 104;  // 0x0468
// Update worker to update dialog.
constexpr UINT WM_UPDATE_STATUS = WM_USER + 105;  // 0x0469
constexpr UINT WM_UPDATE_DONE = WM_USER + 106;    // 0x046A
// Search-method page to frame: wParam 1 while a database load runs, 0 once
// it has finished; no scan may start meanwhile.
constexpr UINT WM_WIZ_DB_LOADING = WM_USER + 107;  // 0x046B
// Load thread to search-method page: wParam 1 loaded, 0 failed.
constexpr UINT WM_DB_LOADED = 0x0C00;

#endif  // QX_RES_MESSAGES_H_
