// The Windows folder, where the start-up rename file WININIT.INI lives.
#ifndef QX_REMEDY_WINDOWS_FOLDER_H_
#define QX_REMEDY_WINDOWS_FOLDER_H_

#include <string>

// GetWindowsDirectoryA on Windows; natively the WINDIR environment variable
// (empty when unset), since a host has no Windows folder of its own.
std::string WindowsFolder();

#endif  // QX_REMEDY_WINDOWS_FOLDER_H_
