// The one seam through which every message box of the program passes, so
// that a test can answer it and read the text, caption and icon shown, and
// the framework's message box forms on top of it.
#ifndef QX_FW_WIN_MESSAGE_BOX_H_
#define QX_FW_WIN_MESSAGE_BOX_H_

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

// The caption is the application's title; the owner is the current thread's
// active window.
int AfxMessageBox(const char* text, UINT type = MB_OK);
// The text is a string table entry of the resource module.
int AfxMessageBox(UINT string_id, UINT type = MB_OK);

#endif  // QX_FW_WIN_MESSAGE_BOX_H_
