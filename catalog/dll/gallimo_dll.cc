// Gallimo.DLL, the catalog add-on library. Its exports (InitAppInfo,
// InitMenu, OnCommand) are not part of it yet: the program skips a missing
// export silently, so the menu keeps only its own items.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
