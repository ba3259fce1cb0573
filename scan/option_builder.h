// Builds the scan options of the Express and Deep search methods (and the
// pieces the custom page combines) from the platform's roots and folders.
#ifndef QX_SCAN_OPTION_BUILDER_H_
#define QX_SCAN_OPTION_BUILDER_H_

#include "scan/scan_options.h"

class ScanPlatform;

// Empties the options, then: the nine start-up and class keys that open (on
// a 64-bit Windows each followed by its 32-bit view's twin where that is a
// key of its own); the Windows folder and the program files (both of a
// 64-bit Windows), local application data and personal folders that exist;
// cookies and memory on.
void BuildExpressOptions(ScanPlatform* platform, ScanOptions* options);

// Empties the options, then: the whole hives HKEY_CURRENT_USER,
// HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT and HKEY_DYN_DATA (9x) or
// HKEY_PERFORMANCE_DATA (NT); every fixed drive as "X:"; cookies and memory on.
void BuildDeepOptions(ScanPlatform* platform, ScanOptions* options);

// The pieces, each appending to the lists as they stand.
void AddExpressRoots(ScanPlatform* platform, ScanOptions* options);
void AddExpressFolders(ScanPlatform* platform, ScanOptions* options);
void AddDeepRoots(ScanPlatform* platform, ScanOptions* options);
void AddFixedDrives(ScanPlatform* platform, ScanOptions* options);

// Appends one root by display name, and after it the other registry view's
// key of that name where it is a key of its own; false (nothing added) when
// the root does not open.
bool AddRegistryRoot(ScanPlatform* platform, const std::string& display_name,
                     ScanOptions* options);

#endif  // QX_SCAN_OPTION_BUILDER_H_
