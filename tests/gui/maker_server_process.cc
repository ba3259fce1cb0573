/*
 * Runs the tests' maker web server and talks to it over HTTP on 127.0.0.1. The constructor picks a
 * free loopback port, starts the Python script through the qxtest_spawn.exe helper, polls
 * "/__ping" until it answers "pong", then points the HKCU Server setting at the base URL for the
 * object's life. The other methods are GET or PUT requests on that port; paths starting with "__"
 * steer the server rather than fetch resources. ScopedUpdateKeys separately saves HKLM UpdateKeys,
 * replaces it, and restores or deletes it on destruction.
 */
#include "tests/gui/maker_server_process.h"

#include <winsock2.h>
#include <windows.h>
#include <wininet.h>

#include <sstream>

#include "base/win/program_settings.h"
#include "tests/gui/gui_harness.h"

namespace gui {

namespace {

constexpr char kServerValue[] = "Server";

// Python runs as a host program: it takes the script by its host path.
constexpr char kPython[] = "Z:\\usr\\bin\\python3";
constexpr char kScript[] = QX_MAKER_SERVER_SCRIPT;

// One request to the server; the body of a 2xx answer.
bool Request(int port, const char* verb, const std::string& path, const std::string& body, std::string* answer) {
  HINTERNET session = InternetOpenA("qx-test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  if (!session) return false;
  bool ok = false;
  HINTERNET connection =
      InternetConnectA(session, "127.0.0.1", static_cast<INTERNET_PORT>(port), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET request = connection ? HttpOpenRequestA(connection, verb, path.c_str(), nullptr, nullptr, nullptr,
                                                    INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0)
                                 : nullptr;
  // Success needs both a sent request and a 2xx status; when the send works, the body is handed
  // back even for a non-2xx answer.
  if (request && HttpSendRequestA(request, nullptr, 0, const_cast<char*>(body.data()), static_cast<DWORD>(body.size()))) {
    DWORD status = 0, size = sizeof status;
    // If the status cannot be read it stays 0, so the request counts as failed.
    HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
    std::string got;
    char buf[4096];
    DWORD read = 0;
    while (InternetReadFile(request, buf, sizeof buf, &read) && read > 0) got.append(buf, read);
    ok = status >= 200 && status < 300;
    if (answer) *answer = got;
  }
  if (request) InternetCloseHandle(request);
  if (connection) InternetCloseHandle(connection);
  InternetCloseHandle(session);
  return ok;
}

// A port the system hands out for a moment and takes back: free now.
int FreePort() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    int len = sizeof addr;
    if (getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) == 0) port = ntohs(addr.sin_port);
  }
  closesocket(s);
  return port;
}

}  // namespace

int MakerServerProcess::ClosedPort() { return FreePort(); }

MakerServerProcess::MakerServerProcess() {
  port_ = FreePort();
  // Port 0 means no server: ready_ stays false and the Server setting is left untouched.
  if (!port_) return;
  // Started through a small helper that waits for it: the host program is
  // spawned from a Wine process of its own, never from this one.
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string bin(exe);
  // Cuts the path after the last backslash and keeps it, leaving the program's folder.
  bin.resize(bin.rfind('\\') + 1);
  std::string command = "\"" + bin + "qxtest_spawn.exe\" " + std::string(kPython) + " \"" + kScript + "\" " + std::to_string(port_);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) return;
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  // Python takes a moment to listen: ask until it answers.
  for (int i = 0; i < 300 && !ready_; ++i) {
    std::string pong;
    ready_ = Get("/__ping", &pong) && pong == "pong";
    if (!ready_) Sleep(100);
  }
  // The setting is made even if the server never answered; only port 0 skips it.
  setting_ = std::make_unique<ScopedRegistryString>(HKEY_CURRENT_USER, kProgramSettingsKey, kServerValue, BaseUrl());
}

MakerServerProcess::~MakerServerProcess() {
  // The quit request goes out only to a server that answered the ping.
  if (ready_) Get("/__quit", nullptr);
}

std::string MakerServerProcess::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

bool MakerServerProcess::Get(const std::string& path, std::string* body) {
  return Request(port_, "GET", path, std::string(), body);
}

bool MakerServerProcess::Put(const std::string& path, const std::string& body) {
  return Request(port_, "PUT", path, body, nullptr);
}

bool MakerServerProcess::Behave(const std::string& path, const std::string& how) {
  // Behave("/a", "status=500") requests "/__set?path=/a&status=500"; an empty how requests
  // "/__set?path=/a".
  return Get("/__set?path=" + path + (how.empty() ? "" : "&" + how), nullptr);
}

bool MakerServerProcess::Release() { return Get("/__release", nullptr); }

std::string MakerServerProcess::MakeKey(const std::string& name) {
  std::string pem;
  // rfind with position 0 is a prefix test: the answer must begin with the PEM header, otherwise
  // "" is returned.
  if (!Get("/__keygen?key=" + name, &pem) || pem.rfind("-----BEGIN PUBLIC KEY-----", 0) != 0) return std::string();
  return pem;
}

bool MakerServerProcess::Sign(const std::string& name, long long version, const std::string& path,
                              const std::string& out) {
  std::string manifest;
  return Get("/__sign?key=" + name + "&version=" + std::to_string(version) + "&path=" + path +
                 (out.empty() ? "" : "&out=" + out),
             &manifest) &&
         manifest.rfind("version ", 0) == 0;
}

ScopedUpdateKeys::ScopedUpdateKeys(const std::vector<std::string>& keys) {
  HKEY handle;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProgramSettingsKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                      nullptr, &handle, nullptr) != ERROR_SUCCESS)
    return;
  DWORD size = 0, type = 0;
  // The first query only measures the size, and only a REG_MULTI_SZ value counts as one to
  // restore; any other type is deleted on destruction.
  if (RegQueryValueExA(handle, "UpdateKeys", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      type == REG_MULTI_SZ) {
    previous_.resize(size);
    had_ = RegQueryValueExA(handle, "UpdateKeys", nullptr, &type, reinterpret_cast<BYTE*>(&previous_[0]), &size) ==
           ERROR_SUCCESS;
    // Trims to the byte count the second query actually returned.
    previous_.resize(size);
  }
  std::string data;
  // Keys {"A","B"} give "A\0B\0\0", 5 bytes: each string ends in a NUL and a final NUL closes the
  // list.
  for (const std::string& k : keys) data += k + '\0';
  data += '\0';
  set_ = RegSetValueExA(handle, "UpdateKeys", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                        static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
  RegCloseKey(handle);
}

ScopedUpdateKeys::~ScopedUpdateKeys() {
  HKEY handle;
  // If the key cannot be opened, nothing is restored.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProgramSettingsKey, 0, KEY_SET_VALUE, &handle) != ERROR_SUCCESS) return;
  if (had_)
    RegSetValueExA(handle, "UpdateKeys", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(previous_.data()),
                   static_cast<DWORD>(previous_.size()));
  else
    RegDeleteValueA(handle, "UpdateKeys");
  RegCloseKey(handle);
}

std::vector<std::string> MakerServerProcess::Requests() {
  std::string text;
  Get("/__requests", &text);
  std::vector<std::string> paths;
  std::istringstream lines(text);
  // One path per line; blank lines are skipped.
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) paths.push_back(line);
  return paths;
}

}  // namespace gui
