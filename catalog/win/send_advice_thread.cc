#include "catalog/win/send_advice_thread.h"

#include <wininet.h>

#include "catalog/advice_form.h"

// WinINet turns the backslash into a slash: the request is for
// "/send_advice.php".
const char kSendAdviceObject[] = "\\send_advice.php";

namespace {

const char kAgent[] = "Microsoft Internet Explorer";
const char kFormHeader[] = "Content-Type: application/x-www-form-urlencoded\r\n";
const DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_HYPERLINK | INTERNET_FLAG_PRAGMA_NOCACHE;

typedef HRESULT(WINAPI* UrlEscapeFn)(LPCSTR, LPSTR, LPDWORD, DWORD);

// The module this code lives in, its load count raised by one.
HMODULE PinThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&PinThisModule), &module);
  return module;
}

}  // namespace

std::string ShellUrlEscape(const std::string& text) {
  HMODULE shlwapi = LoadLibraryA("shlwapi.dll");
  if (!shlwapi) return text;
  std::string result = text;
  if (auto escape = reinterpret_cast<UrlEscapeFn>(GetProcAddress(shlwapi, "UrlEscapeA"))) {
    // Every character may become three.
    DWORD size = static_cast<DWORD>(text.size() * 3 + 1);
    std::string buffer(size, '\0');
    HRESULT hr = escape(text.c_str(), &buffer[0], &size, 0);
    if (hr == E_POINTER) {
      buffer.assign(size + 1, '\0');
      size = static_cast<DWORD>(buffer.size());
      hr = escape(text.c_str(), &buffer[0], &size, 0);
    }
    if (SUCCEEDED(hr)) result.assign(buffer.c_str());
  }
  FreeLibrary(shlwapi);
  return result;
}

CSendAdviceThread::CSendAdviceThread(std::shared_ptr<CPostTarget> target, const MakerServer& server,
                                     const std::string& from, const std::string& subject, const std::string& message)
    : m_target(std::move(target)),
      m_server(server),
      m_strFrom(from),
      m_strSubject(subject),
      m_strMessage(message),
      m_hPinnedModule(PinThisModule()) {}

CSendAdviceThread::~CSendAdviceThread() {
  // A thread that never ran still holds its pin.
  if (m_hPinnedModule) FreeLibrary(m_hPinnedModule);
}

int CSendAdviceThread::Run() {
  int result = Send() ? kAdviceSent : kAdviceNotSent;
  // Dropped when the window was cancelled meanwhile.
  m_target->Post(WM_SEND_ADVICE_DONE, result, 0);
  return 0;
}

void CSendAdviceThread::Delete() {
  HMODULE pinned = m_hPinnedModule;
  m_hPinnedModule = nullptr;
  CWinThread::Delete();
  // The program may have freed the library while the request ran: leave
  // its code and let go of it in one step.
  if (pinned) FreeLibraryAndExitThread(pinned, 0);
}

bool CSendAdviceThread::Send() {
  std::string body = AdviceFormBody(m_strFrom, m_strSubject, m_strMessage, &ShellUrlEscape);
  DWORD flags = kRequestFlags | (m_server.scheme == "https" ? INTERNET_FLAG_SECURE : 0);
  HINTERNET session = InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, "", "", 0);
  if (!session) return false;
  bool sent = false;
  HINTERNET connection = InternetConnectA(session, m_server.host.c_str(), static_cast<INTERNET_PORT>(m_server.port),
                                          "", "", INTERNET_SERVICE_HTTP, flags, 0);
  if (connection) {
    const char* accept[] = {"*/*", nullptr};
    HINTERNET request = HttpOpenRequestA(connection, "POST", kSendAdviceObject, nullptr, nullptr, accept, flags, 0);
    if (request) {
      if (HttpSendRequestA(request, kFormHeader, static_cast<DWORD>(sizeof kFormHeader - 1), &body[0],
                           static_cast<DWORD>(body.size()))) {
        // A server that refuses the form (missing script, server error) has
        // not taken the advice.
        DWORD status = 0, size = sizeof status;
        sent = HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) &&
               status >= 200 && status < 400;
      }
      InternetCloseHandle(request);
    }
    InternetCloseHandle(connection);
  }
  InternetCloseHandle(session);
  return sent;
}
