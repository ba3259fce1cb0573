// The extension rules of the scan driver: the text after a path's last "."
// decides the DLL double report and which files confirm a threat.
#ifndef QX_SCAN_FILE_EXTENSION_H_
#define QX_SCAN_FILE_EXTENSION_H_

#include <string_view>

// The text after the last "." of the whole path; empty when there is none.
std::string_view ExtensionOf(std::string_view path);

// EXE, DLL, OCX or COM in any letter case.
bool HasExecutableExtension(std::string_view path);

#endif  // QX_SCAN_FILE_EXTENSION_H_
