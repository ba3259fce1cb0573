// Parsing of the maker's server setting and the built-in defaults.
#include "base/maker_site.h"

#include "base/ascii_case.h"

const char kDefaultMakerServer[] = "http://www.vandrel.example";
const char kDefaultReportAddress[] = "investigation@vandrel.example";

namespace {

// The port a scheme implies: 443 for "https", 80 for any other; BaseUrl leaves out exactly this
// port.
int DefaultPort(const std::string& scheme) { return scheme == "https" ? 443 : 80; }

}  // namespace

std::string MakerServer::BaseUrl() const {
  std::string url = scheme + "://" + host;
  if (port != DefaultPort(scheme)) url += ":" + std::to_string(port);
  return url;
}

std::string MakerServer::Url(std::string_view path) const {
  std::string url = BaseUrl();
  url.append(path.data(), path.size());
  return url;
}

bool ParseMakerServer(std::string_view text, MakerServer* out) {
  MakerServer server;
  if (StartsWithAsciiNoCase(text, "http://")) {
    text.remove_prefix(7);
  } else if (StartsWithAsciiNoCase(text, "https://")) {
    server.scheme = "https";
    text.remove_prefix(8);
  } else if (text.find("://") != std::string_view::npos) {
    return false;
  }
  server.port = DefaultPort(server.scheme);
  size_t end = text.find('/');
  if (end != std::string_view::npos) text = text.substr(0, end);
  // The last colon splits host from port, after any path has been cut at the first '/'.
  size_t colon = text.rfind(':');
  std::string_view host = text;
  if (colon != std::string_view::npos) {
    host = text.substr(0, colon);
    std::string_view digits = text.substr(colon + 1);
    // Five digits at most keep the sum small; "99999" passes here and then fails the range check.
    if (digits.empty() || digits.size() > 5) return false;
    long port = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return false;
    server.port = static_cast<int>(port);
  }
  if (host.empty()) return false;
  for (char c : host) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= ' ' || u == 0x7F || c == '@' || c == '?' || c == '#') return false;
  }
  server.host.assign(host.data(), host.size());
  *out = server;
  return true;
}

MakerServer MakerServerFromSetting(std::string_view setting) {
  MakerServer server;
  // An invalid setting falls back to the default just as an empty one does.
  if (!setting.empty() && ParseMakerServer(setting, &server)) return server;
  ParseMakerServer(kDefaultMakerServer, &server);
  return server;
}

std::string ReportAddressFromSetting(std::string_view setting) {
  // A non-empty setting is returned unchecked.
  if (setting.empty()) return kDefaultReportAddress;
  return std::string(setting);
}
