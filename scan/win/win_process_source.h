// The Win32 process snapshot (Toolhelp, with psapi.dll's executable paths on
// the NT family), for the scan and for ending the processes it found.
#ifndef QX_SCAN_WIN_WIN_PROCESS_SOURCE_H_
#define QX_SCAN_WIN_WIN_PROCESS_SOURCE_H_

#include <memory>

#include "scan/process_source.h"

std::unique_ptr<ProcessSource> NewWinProcessSource();

#endif  // QX_SCAN_WIN_WIN_PROCESS_SOURCE_H_
