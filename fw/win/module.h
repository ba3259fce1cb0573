// The module whose resources the framework loads dialogs, strings and icons
// from: the program's own by default, a library's own when it sets it.
#ifndef QX_FW_WIN_MODULE_H_
#define QX_FW_WIN_MODULE_H_

#include <windows.h>

#include <string>

// The instance handle of the module the framework was linked into (the
// program, or a library that links its own copy of the framework).
HINSTANCE AfxGetInstanceHandle();

// Where templates, strings and icons come from. A library calls
// AfxSetResourceHandle(its instance) from DllMain so that its dialogs load
// from itself.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE instance);

// A string table entry of the resource module; empty when there is none.
std::string AfxLoadString(UINT id);

// The full path of a module's file cut after its last backslash, the
// backslash kept ("C:\Program Files\Quellix Free\").
std::string AfxModuleFolder(HMODULE module);

#endif  // QX_FW_WIN_MODULE_H_
