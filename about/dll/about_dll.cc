// About.DLL, the about add-on library. Its about box export, ShowAbout,
// is not part of it yet: the program skips a missing export silently.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
