// The program's error mode, set once at start-up before any other thread
// runs: the mode is one per process, so no thread changes it afterwards.
#ifndef QX_FW_WIN_ERROR_MODE_H_
#define QX_FW_WIN_ERROR_MODE_H_

#include <windows.h>

// What the program needs: a drive without a disk (an empty removable one
// that a scan or the drive list reaches) and a file that cannot be opened
// fail quietly instead of asking the user. Programs it starts inherit it.
constexpr UINT kProgramErrorMode = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;

// Adds kProgramErrorMode to the mode the process was started with (which it
// keeps); call only while the process has a single thread.
inline void SetProgramErrorMode() {
  UINT inherited = SetErrorMode(kProgramErrorMode);
  SetErrorMode(inherited | kProgramErrorMode);
}

#endif  // QX_FW_WIN_ERROR_MODE_H_
