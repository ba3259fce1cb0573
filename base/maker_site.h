// Where the maker's web server and report mailbox are: built-in defaults of
// our own, which an organisation's mirror (or a test) replaces by setting.
#ifndef QX_BASE_MAKER_SITE_H_
#define QX_BASE_MAKER_SITE_H_

#include <string>
#include <string_view>

// The built-in maker's server and report mailbox (reserved example names).
extern const char kDefaultMakerServer[];
extern const char kDefaultReportAddress[];

// A web server named by a setting such as "http://127.0.0.1:8080" or
// "www.vandrel.example": scheme, host and port, without a path.
struct MakerServer {
  std::string scheme = "http";
  std::string host;
  int port = 80;

  // "http://host" with ":port" only when it is not the scheme's own port.
  std::string BaseUrl() const;
  // BaseUrl followed by path, which starts with "/".
  std::string Url(std::string_view path) const;
};

// Parses "[http://|https://]host[:port][/...]"; a trailing path is ignored.
// False (and *out untouched) for an empty host, a port that is not a number
// from 1 to 65535, another scheme, or spaces and control characters.
bool ParseMakerServer(std::string_view text, MakerServer* out);

// The server a setting names, or the built-in default when the setting is
// empty or not a valid server.
MakerServer MakerServerFromSetting(std::string_view setting);

// The report mailbox a setting names, or the built-in default when the
// setting is empty.
std::string ReportAddressFromSetting(std::string_view setting);

#endif  // QX_BASE_MAKER_SITE_H_
