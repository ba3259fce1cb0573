// UpdateSite is what the web update needs of the maker's web server: a
// session, and one resource at a time read from start to end.
#ifndef QX_UPDATE_UPDATE_SITE_H_
#define QX_UPDATE_UPDATE_SITE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// The server's resources, below its base address.
inline constexpr char kVersionPagePath[] = "/live_update/wardendb/dbversion.html";
inline constexpr char kDatabaseDownloadPath[] = "/live_update/wardendb/vizuz.dat";
inline constexpr char kManifestPath[] = "/live_update/wardendb/vizuz.sig";

// One resource being read; closed when the object goes.
class SiteResource {
 public:
  virtual ~SiteResource() = default;
  // Reads up to n bytes into buf and sets *got (0 at the end). False when
  // the transfer failed.
  virtual bool Read(char* buf, size_t n, size_t* got) = 0;
  // The size the server announced for the body; false when it gave none.
  virtual bool AnnouncedSize(uint32_t* size) = 0;
};

// The session with the server; closed when the object goes.
class UpdateSite {
 public:
  virtual ~UpdateSite() = default;
  // Opens the session; false when there can be none.
  virtual bool OpenSession() = 0;
  // Requests the resource at path; null when the request failed (no
  // connection, or the server answered with an error).
  virtual std::unique_ptr<SiteResource> Open(std::string_view path) = 0;
};

#endif  // QX_UPDATE_UPDATE_SITE_H_
