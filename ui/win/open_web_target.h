// Opening a link's target outside the program: the handler the system has
// for it, and failing that the browser registered for web pages.
#ifndef QX_UI_WIN_OPEN_WEB_TARGET_H_
#define QX_UI_WIN_OPEN_WEB_TARGET_H_

#include <string>

// ShellExecuteA "open" on the target; when that fails, the command of the
// class of ".htm" files with the target after it (not run when the command
// line would not fit its buffer). False when nothing was started.
bool OpenWebTarget(const std::string& target, int show);

#endif  // QX_UI_WIN_OPEN_WEB_TARGET_H_
