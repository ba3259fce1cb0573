// Gallimo.DLL, the catalog add-on library: the maker's programs as a menu
// in the program's menu bar, their web pages, and the advice form. Its
// exports are plain functions, the caller cleaning the stack.
#include <windows.h>

#include "catalog/win/gallimo_app.h"

namespace {

CGallimoApp theApp;

}  // namespace

extern "C" __declspec(dllexport) void InitAppInfo(const char* name, const char* version) {
  theApp.InitAppInfo(name, version);
}

extern "C" __declspec(dllexport) int InitMenu(HMENU menu_bar) { return theApp.InitMenu(menu_bar); }

extern "C" __declspec(dllexport) int OnCommand(UINT id) { return theApp.OnCommand(id); }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  return reason == DLL_PROCESS_ATTACH ? theApp.InitInstance() : TRUE;
}
