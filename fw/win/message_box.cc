/*
 * Lets a test replace every message box: QxMessageBox fills in a missing text or caption, then
 * defers to the installed handler, or to MessageBoxA when there is none.
 */
#include "fw/win/message_box.h"

#include <mutex>
#include <string>
#include <utility>

#include "fw/win/module.h"
#include "fw/win/win_app.h"

namespace {

std::mutex g_mutex;

MessageBoxHandler& Handler() {
  static MessageBoxHandler handler;
  return handler;
}

}  // namespace

int QxMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  if (!text) text = "";
  if (!caption) {
    CWinApp* app = AfxGetApp();
    caption = app && app->m_pszAppName ? app->m_pszAppName : "";
  }
  MessageBoxHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // The handler is copied under the lock and called outside it. A handler that shows a box or
    // installs another handler does not deadlock, and a concurrent swap cannot destroy the copy
    // during the call.
    handler = Handler();
  }
  if (handler) return handler(owner, text, caption, type);
  return MessageBoxA(owner, text, caption, type);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // The swap leaves the old handler in the argument, which is returned.
  std::swap(Handler(), handler);
  return handler;
}

int AfxMessageBox(const char* text, UINT type) { return QxMessageBox(GetActiveWindow(), text, nullptr, type); }

int AfxMessageBox(UINT string_id, UINT type) {
  std::string text = AfxLoadString(string_id);
  return AfxMessageBox(text.c_str(), type);
}
