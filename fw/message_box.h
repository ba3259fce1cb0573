// The one seam through which every message box of the program passes, so
// that a test can answer it and read the text, caption and icon shown.
#ifndef QX_FW_MESSAGE_BOX_H_
#define QX_FW_MESSAGE_BOX_H_

#include <windows.h>

#include <functional>

// Shows a message box (MessageBoxA) unless a handler is installed; then the
// handler's answer (IDOK, IDYES, ...) is returned and nothing is shown.
// A null caption stands for the application's title.
int QxMessageBox(HWND owner, const char* text, const char* caption, UINT type);

using MessageBoxHandler = std::function<int(HWND owner, const char* text, const char* caption, UINT type)>;

// Installs a handler for the calling process; an empty one restores the real
// message boxes. Returns the previous handler.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

#endif  // QX_FW_MESSAGE_BOX_H_
