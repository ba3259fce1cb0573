#include "scan/cookie_names.h"

bool IsCookieName(std::string_view name) { return name.find('@') != std::string_view::npos; }

std::string CookieSite(std::string_view name) {
  size_t at = name.find('@');
  if (at == std::string_view::npos) return std::string();
  std::string_view site = name.substr(at + 1);
  size_t dot = site.rfind('.');
  if (dot == std::string_view::npos) return std::string();
  site = site.substr(0, dot);
  if (site.find('[') != std::string_view::npos && site.find(']') != std::string_view::npos)
    site = site.substr(0, site.find('['));
  return std::string(site);
}

std::vector<std::string> CookieSiteLabels(std::string_view name) {
  std::vector<std::string> labels;
  std::string site = CookieSite(name);
  size_t start = 0;
  // The "<=" takes the last label; an empty site yields no labels, and "a..b" gives a and b.
  while (start <= site.size()) {
    size_t dot = site.find('.', start);
    if (dot == std::string::npos) dot = site.size();
    if (dot > start) labels.push_back(site.substr(start, dot - start));
    start = dot + 1;
  }
  return labels;
}
