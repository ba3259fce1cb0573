// Winsock's header must come before <windows.h>.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "tests/gui/addon_test_util.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>

#include "tests/gui/gui_harness.h"

namespace addon_test {

namespace {

// The key under HKEY_CURRENT_USER where ScopedServerSetting writes its "Server" value.
const char kSettingsKey[] = "Software\\Vandrel\\Quellix Free";
const char kHttpCommandKey[] = "http\\shell\\open\\command";

// Goes through unsigned char because passing a negative char to std::tolower is undefined; only
// used to match header names without regard to case.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Used only as a function-local static, so Winsock 2.2 starts on the first use and is cleaned up
// at program exit, with no per-server start and stop.
struct WinsockUser {
  WinsockUser() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~WinsockUser() { WSACleanup(); }
};

// A socket listening on a free port of 127.0.0.1, and the port.
SOCKET ListenOnFreePort(int* port) {
  // Port 0 lets the system pick a free port; getsockname afterwards reads back which one it chose.
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  int size = sizeof address;
  // Any failed step closes what was opened, sets the port to 0 and returns INVALID_SOCKET, so
  // callers need only test the socket.
  if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(s, 8) != 0 || getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (s != INVALID_SOCKET) closesocket(s);
    *port = 0;
    return INVALID_SOCKET;
  }
  *port = ntohs(address.sin_port);
  return s;
}

}  // namespace

ScopedServerSetting::ScopedServerSetting(const std::string& server)
    : setting_(HKEY_CURRENT_USER, kSettingsKey, "Server", server) {}

// handler_ takes log_.Command(), which works because log_ is declared before handler_ in the class
// and so is constructed first.
ScopedUrlRecorder::ScopedUrlRecorder() : handler_(HKEY_CLASSES_ROOT, kHttpCommandKey, nullptr, log_.Command()) {}

// Linear scan in arrival order, so a header sent twice yields its first value.
std::string HttpRequest::Header(const std::string& name) const {
  for (const auto& header : headers)
    if (Lower(header.first) == Lower(name)) return header.second;
  return "";
}

RecordingHttpServer::RecordingHttpServer(int status, bool hold) : status_(status), hold_(hold) {
  static WinsockUser winsock;
  listener_ = ListenOnFreePort(&port_);
  // The thread runs only when a listener exists; otherwise port_ stays 0 and nothing serves.
  if (listener_ != INVALID_SOCKET) thread_ = std::thread([this] { Serve(); });
}

// Clearing hold_ and setting stopping_ under the lock, then notifying, frees a Handle waiting on a
// held request; closing the listener makes the blocked accept fail so Serve returns and join can
// finish.
RecordingHttpServer::~RecordingHttpServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    hold_ = false;
  }
  changed_.notify_all();
  if (listener_ != INVALID_SOCKET) closesocket(listener_);
  if (thread_.joinable()) thread_.join();
}

void RecordingHttpServer::Serve() {
  for (;;) {
    // One connection at a time: the next accept happens only after Handle has fully finished with
    // the previous client.
    SOCKET client = accept(listener_, nullptr, nullptr);
    if (client == INVALID_SOCKET) return;  // closed: the server stops
    Handle(client);
  }
}

void RecordingHttpServer::Handle(uintptr_t client_handle) {
  SOCKET client = static_cast<SOCKET>(client_handle);
  std::string data;
  char buffer[4096];
  size_t head_end;
  // Reads until the blank line that ends the head; a peer that closes before that is dropped and
  // nothing is recorded.
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    int n = recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) {
      closesocket(client);
      return;
    }
    data.append(buffer, n);
  }
  HttpRequest request;
  std::string head = data.substr(0, head_end);
  size_t line_end = head.find("\r\n");
  std::string request_line = head.substr(0, line_end);
  // For "POST /send HTTP/1.1" the method is the text before the first space and the target lies
  // between the first and last spaces, giving "/send".
  size_t space = request_line.find(' ');
  request.method = request_line.substr(0, space);
  request.target = request_line.substr(space + 1, request_line.rfind(' ') - space - 1);
  size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
  while (pos < head.size()) {
    size_t end = head.find("\r\n", pos);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(pos, end - pos);
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
      // The value starts at the first non-blank after the colon, so "Content-Length:  12" records
      // "12".
      size_t value = line.find_first_not_of(' ', colon + 1);
      request.headers.push_back({line.substr(0, colon), value == std::string::npos ? "" : line.substr(value)});
    }
    pos = end + 2;
  }
  // A missing or non-numeric Content-Length parses as 0, leaving only what arrived after the head;
  // otherwise, if 10 of 25 body bytes came with the head, recv keeps reading for the other 15.
  size_t length = std::strtoul(request.Header("Content-Length").c_str(), nullptr, 10);
  request.body = data.substr(head_end + 4);
  while (request.body.size() < length) {
    int n = recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.body.append(buffer, n);
  }
  {
    // The request is recorded and waiters are woken before the hold wait, so WaitForRequests sees
    // a held request while its answer is still pending.
    std::unique_lock<std::mutex> lock(mutex_);
    requests_.push_back(request);
    changed_.notify_all();
    changed_.wait(lock, [this] { return !hold_ || stopping_; });
  }
  // Status 200 reads "OK", any other status reads "Refused"; the body is always the two bytes
  // "OK".
  std::string answer = "HTTP/1.1 " + std::to_string(status_) + (status_ == 200 ? " OK" : " Refused") +
                       "\r\nContent-Type: text/plain\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK";
  send(client, answer.data(), static_cast<int>(answer.size()), 0);
  // After half-closing, the loop drains until the client closes its end, so closed_ counts
  // connections the client has let go of.
  shutdown(client, SD_SEND);
  // Until the client lets go of the connection.
  while (recv(client, buffer, sizeof buffer, 0) > 0) {
  }
  closesocket(client);
  std::lock_guard<std::mutex> lock(mutex_);
  ++closed_;
  changed_.notify_all();
}

std::vector<HttpRequest> RecordingHttpServer::WaitForRequests(size_t count, DWORD timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return requests_.size() >= count; });
  // Returns whatever has come even when the timeout passes first, so callers must check the size.
  return requests_;
}

void RecordingHttpServer::Release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    hold_ = false;
  }
  changed_.notify_all();
}

bool RecordingHttpServer::WaitForClosed(size_t count, DWORD timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Yields the predicate's result, which is false when the timeout passes before count connections
  // have closed.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return closed_ >= count; });
}

int RefusingPort() {
  static WinsockUser winsock;
  int port = 0;
  // The socket is closed straight away, so connecting to the returned port is refused unless
  // something else takes the port in the meantime.
  SOCKET s = ListenOnFreePort(&port);
  if (s != INVALID_SOCKET) closesocket(s);
  return port;
}

std::string FormDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> FormFields(const std::string& body) {
  std::vector<std::pair<std::string, std::string>> fields;
  size_t begin = 0;
  // The <= test makes an empty body yield one empty field, and a trailing '&' yield an empty last
  // field.
  while (begin <= body.size()) {
    size_t end = body.find('&', begin);
    if (end == std::string::npos) end = body.size();
    std::string field = body.substr(begin, end - begin);
    size_t equals = field.find('=');
    // Only values are decoded, names are not; a field without '=' gets an empty value, so "a=1&b"
    // gives {a,"1"} and {b,""}.
    fields.push_back({field.substr(0, equals), equals == std::string::npos ? "" : FormDecode(field.substr(equals + 1))});
    begin = end + 1;
  }
  return fields;
}

}  // namespace addon_test
