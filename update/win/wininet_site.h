// The maker's web server reached through WinINet, as the web update reads
// it: one Internet session, one resource at a time.
#ifndef QX_UPDATE_WIN_WININET_SITE_H_
#define QX_UPDATE_WIN_WININET_SITE_H_

#include <windows.h>
#include <wininet.h>

#include <memory>
#include <string_view>

#include "base/maker_site.h"
#include "update/update_site.h"

class CWinInetSite : public UpdateSite {
 public:
  explicit CWinInetSite(MakerServer server);
  ~CWinInetSite() override;  // closes the session
  CWinInetSite(const CWinInetSite&) = delete;
  CWinInetSite& operator=(const CWinInetSite&) = delete;

  bool OpenSession() override;
  // Fetched afresh, never from a cache; an HTTP error answer (404, 500, ...)
  // is a failed request, not a page to read.
  std::unique_ptr<SiteResource> Open(std::string_view path) override;

 private:
  MakerServer server_;
  HINTERNET session_;
};

#endif  // QX_UPDATE_WIN_WININET_SITE_H_
