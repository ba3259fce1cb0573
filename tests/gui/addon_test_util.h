// Helpers of the add-on libraries' tests: the maker's server setting, a
// stand-in browser for http addresses, and a small HTTP server on
// 127.0.0.1 that records what it is sent.
#ifndef QX_TESTS_GUI_ADDON_TEST_UTIL_H_
#define QX_TESTS_GUI_ADDON_TEST_UTIL_H_

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/gui/gui_harness.h"

namespace addon_test {

// Sets the program's Server setting (HKCU) for the object's life; the
// earlier value, or none, comes back afterwards.
class ScopedServerSetting {
 public:
  explicit ScopedServerSetting(const std::string& server);

 private:
  gui::ScopedRegistryString setting_;
};

// Registers qxtest_url_recorder.exe as the prefix's handler of http
// addresses for the object's life; the addresses it is asked to open land
// in a log of the object's own.
class ScopedUrlRecorder {
 public:
  ScopedUrlRecorder();
  // As UrlRecorderLog::WaitForUrls.
  std::vector<std::string> WaitForUrls(size_t count, DWORD timeout_ms) const {
    return log_.WaitForUrls(count, timeout_ms);
  }

 private:
  gui::UrlRecorderLog log_;
  gui::ScopedRegistryString handler_;
};

// One request as the server read it.
struct HttpRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The value of a header, matched without regard to case; "" if absent.
  std::string Header(const std::string& name) const;
};

// Serves one connection at a time on a free port of 127.0.0.1 until it is
// destroyed. It answers each request with `status`; with hold set, it
// keeps every request waiting until Release().
class RecordingHttpServer {
 public:
  explicit RecordingHttpServer(int status = 200, bool hold = false);
  ~RecordingHttpServer();
  RecordingHttpServer(const RecordingHttpServer&) = delete;
  RecordingHttpServer& operator=(const RecordingHttpServer&) = delete;

  int port() const { return port_; }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The requests read so far, once at least `count` have come (or the
  // timeout has passed).
  std::vector<HttpRequest> WaitForRequests(size_t count, DWORD timeout_ms);
  // Lets held requests be answered.
  void Release();
  // Whether `count` connections have been answered and closed by then.
  bool WaitForClosed(size_t count, DWORD timeout_ms);

 private:
  void Serve();
  void Handle(uintptr_t client);

  int status_;
  int port_ = 0;
  uintptr_t listener_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<HttpRequest> requests_;
  size_t closed_ = 0;
  bool hold_;
  bool stopping_ = false;
};

// A port of 127.0.0.1 where nothing listens (it was free a moment ago).
int RefusingPort();

// Decodes a form value: %XX and "+" for a blank.
std::string FormDecode(const std::string& text);
// The form fields of a body, in order: name and decoded value.
std::vector<std::pair<std::string, std::string>> FormFields(const std::string& body);

}  // namespace addon_test

#endif  // QX_TESTS_GUI_ADDON_TEST_UTIL_H_
