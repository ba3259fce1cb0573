// The native scan platform with a registry of its own: the hives of a
// Windows volume that is scanned while its Windows does not run.
#ifndef QX_SCAN_POSIX_POSIX_SCAN_PLATFORM_H_
#define QX_SCAN_POSIX_POSIX_SCAN_PLATFORM_H_

#include <memory>

#include "scan/scan_platform.h"

// As NewPlatformScanPlatform, with registry (which must outlive the
// platform) as its registry.
std::unique_ptr<ScanPlatform> NewPosixScanPlatform(const PathVariableTable& folders,
                                                   RegistrySource* registry);

#endif  // QX_SCAN_POSIX_POSIX_SCAN_PLATFORM_H_
