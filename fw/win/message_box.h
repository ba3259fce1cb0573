// The framework's message box forms, on top of the program's one message
// box seam (fw/message_box.h): the caption is the application's title.
#ifndef QX_FW_WIN_MESSAGE_BOX_H_
#define QX_FW_WIN_MESSAGE_BOX_H_

#include <windows.h>

#include "fw/message_box.h"

// The owner is the current thread's active window.
int AfxMessageBox(const char* text, UINT type = MB_OK);
// The text is a string table entry of the resource module.
int AfxMessageBox(UINT string_id, UINT type = MB_OK);

#endif  // QX_FW_WIN_MESSAGE_BOX_H_
