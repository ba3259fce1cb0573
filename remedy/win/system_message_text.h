// The operating system's own text for an error code.
#ifndef QX_REMEDY_WIN_SYSTEM_MESSAGE_TEXT_H_
#define QX_REMEDY_WIN_SYSTEM_MESSAGE_TEXT_H_

#include <windows.h>

#include <string>

// The message text for an error code (neutral default language), as
// FormatMessageA gives it; "" when it has none.
std::string SystemMessageText(DWORD code);

#endif  // QX_REMEDY_WIN_SYSTEM_MESSAGE_TEXT_H_
