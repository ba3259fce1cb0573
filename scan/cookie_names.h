// How a cookie file's name gives the site labels that are looked up in the
// cookie index: "user@ads.tracker[2].txt" gives ads and tracker.
#ifndef QX_SCAN_COOKIE_NAMES_H_
#define QX_SCAN_COOKIE_NAMES_H_

#include <string>
#include <string_view>
#include <vector>

// A cookie file's name holds "@".
bool IsCookieName(std::string_view name);

// The site text: the name after its first "@", cut before its last "." and,
// when it holds both "[" and "]", before its first "[". A name without a "."
// after the "@" has no site (empty text).
std::string CookieSite(std::string_view name);

// The site's labels, split at "." with repeated dots counting as one.
std::vector<std::string> CookieSiteLabels(std::string_view name);

#endif  // QX_SCAN_COOKIE_NAMES_H_
