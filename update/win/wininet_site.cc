/*
 * Gives the web update its view of the maker's server over WinINet. CWinInetSite opens one
 * Internet session on demand and turns each path into a URL request. WinInetResource owns that
 * request handle, closes it when destroyed, and reads it in chunks. OpenSession must succeed
 * first, or Open returns null.
 */
#include "update/win/wininet_site.h"

#include <string>
#include <utility>

namespace {

// INTERNET_FLAG_RELOAD | INTERNET_FLAG_HYPERLINK | INTERNET_FLAG_PRAGMA_NOCACHE
constexpr DWORD kOpenUrlFlags = 0x80000500;

class WinInetResource : public SiteResource {
 public:
  explicit WinInetResource(HINTERNET request) : request_(request) {}
  ~WinInetResource() override { InternetCloseHandle(request_); }

  bool Read(char* buf, size_t n, size_t* got) override {
    DWORD read = 0;
    *got = 0;
    // A failed read leaves *got at zero; a true result with zero bytes read marks the end of the
    // data.
    if (!InternetReadFile(request_, buf, static_cast<DWORD>(n), &read)) return false;
    *got = read;
    return true;
  }

  // Moving the file pointer to the end tells the size where WinINet can
  // (Wine's cannot, on HTTP); otherwise the answer's Content-Length does.
  bool AnnouncedSize(uint32_t* size) override {
    DWORD end = InternetSetFilePointer(request_, 0, nullptr, FILE_END, 0);
    if (end != INVALID_SET_FILE_POINTER) {
      // Back to the start, so the reads that follow begin at byte 0.
      InternetSetFilePointer(request_, 0, nullptr, FILE_BEGIN, 0);
      *size = end;
      return true;
    }
    DWORD length = 0;
    DWORD length_size = sizeof length;
    if (!HttpQueryInfoA(request_, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &length_size,
                        nullptr)) {
      return false;
    }
    *size = length;
    return true;
  }

 private:
  HINTERNET request_;
};

// The answer's HTTP status; 0 when it has none (not HTTP).
DWORD StatusCode(HINTERNET request) {
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) return 0;
  return status;
}

}  // namespace

CWinInetSite::CWinInetSite(MakerServer server) : server_(std::move(server)), session_(nullptr) {}

CWinInetSite::~CWinInetSite() {
  if (session_) InternetCloseHandle(session_);
}

bool CWinInetSite::OpenSession() {
  // Created once and reused; a failed open leaves session_ null, so a later call tries again.
  if (!session_) session_ = InternetOpenA("Microsoft Internet Explorer", INTERNET_OPEN_TYPE_PRECONFIG, "", "", 0);
  return session_ != nullptr;
}

std::unique_ptr<SiteResource> CWinInetSite::Open(std::string_view path) {
  if (!session_) return nullptr;
  std::string url = server_.Url(path);
  HINTERNET request = InternetOpenUrlA(session_, url.c_str(), "", 0, kOpenUrlFlags, 0);
  if (!request) return nullptr;
  DWORD status = StatusCode(request);
  // A status of 0 (no HTTP answer) passes, and so do 200 and 204; 304 or 404 closes the handle
  // here, since no resource would own it.
  if (status != 0 && (status < 200 || status >= 300)) {
    InternetCloseHandle(request);
    return nullptr;
  }
  return std::make_unique<WinInetResource>(request);
}
