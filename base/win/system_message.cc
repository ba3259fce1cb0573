/*
 * Asks the system for an error code's text in a buffer the system allocates, then frees that
 * buffer with LocalFree.
 */
#include "base/win/system_message.h"

std::string SystemMessageText(DWORD code) {
  char* buffer = nullptr;
  DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&buffer),
      0, nullptr);
  // A zero count means the system has no message for the code, which gives an empty string.
  std::string text = (n != 0 && buffer != nullptr) ? std::string(buffer, n) : std::string();
  if (buffer != nullptr) LocalFree(buffer);
  return text;
}
