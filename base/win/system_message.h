// The operating system's own wording of an error code, for the messages
// that show the user why something failed.
#ifndef QX_BASE_WIN_SYSTEM_MESSAGE_H_
#define QX_BASE_WIN_SYSTEM_MESSAGE_H_

#include <windows.h>

#include <string>

// The operating system's message text for an error code (neutral default
// language), as FormatMessageA gives it; "" when it has none.
std::string SystemMessageText(DWORD code);

#endif  // QX_BASE_WIN_SYSTEM_MESSAGE_H_
