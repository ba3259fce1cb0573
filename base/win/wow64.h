// What a 32-bit program needs on a 64-bit Windows: whether it runs there,
// the registry flag that reaches the 64-bit view, and the file-system
// redirection turned off around the calls that must see the real folders.
#ifndef QX_BASE_WIN_WOW64_H_
#define QX_BASE_WIN_WOW64_H_

#include <windows.h>

#include <string>

// True when this 32-bit process runs on a 64-bit Windows (IsWow64Process,
// looked up at run time: older systems lack it and are never 64-bit).
bool RunsOnWow64();

// KEY_WOW64_64KEY on a 64-bit Windows, else 0: or-ed into every registry
// open, it shows the 64-bit view, in which the 32-bit view's own keys are
// seen under their Wow6432Node names.
REGSAM RegistryViewFlag();

// The 64-bit system folder's twin for 32-bit programs (GetSystemWow64DirectoryA);
// "" where there is none.
std::string Wow64SystemFolder();

// Turns the file-system redirection off for the calling thread while it
// lives (System32 is then the real one, not SysWOW64). Redirection is per
// thread and loading a library fails while it is off, so it is held only
// around file calls. Does nothing on a system without WOW64.
class FileRedirectionOff {
 public:
  FileRedirectionOff();
  ~FileRedirectionOff();
  FileRedirectionOff(const FileRedirectionOff&) = delete;
  FileRedirectionOff& operator=(const FileRedirectionOff&) = delete;

 private:
  void* old_ = nullptr;
  bool off_ = false;
};

#endif  // QX_BASE_WIN_WOW64_H_
