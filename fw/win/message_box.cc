#include "fw/message_box.h"

#include <mutex>
#include <utility>

namespace {
std::mutex g_mutex;
MessageBoxHandler& Handler() {
  static MessageBoxHandler handler;
  return handler;
}
}  // namespace

int QxMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  MessageBoxHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    handler = Handler();
  }
  if (handler) return handler(owner, text, caption, type);
  return MessageBoxA(owner, text, caption, type);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::swap(Handler(), handler);
  return handler;
}
