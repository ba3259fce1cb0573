// The cookie scan: the cookie folders of the Windows folder, of the path
// variable table and of three registry values, each scanned once per source.
#include <vector>

#include "base/text.h"
#include "db/item_kind.h"
#include "db/threat_database.h"
#include "scan/cookie_names.h"
#include "scan/directory_source.h"
#include "scan/registry_source.h"
#include "scan/scan_driver.h"
#include "scan/scan_platform.h"

namespace {

struct CookieValue {
  const char* key;
  const char* value;
};

// Values of HKEY_CURRENT_USER naming cookie folders, in the order scanned.
const CookieValue kCookieValues[] = {
    {"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Cache"},
    {"", "Cache"},
    {"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Cache\\Special Paths\\Cookies",
     "Directory"},
};

}  // namespace

void ScanDriver::ScanCookies() {
  if (IsStopped()) return;
  std::string windows;
  if (platform_->WindowsFolder(&windows)) ScanCookieFolder(windows + "\\Cookies");

  const PathVariableTable& slots = db_->PathVariables();
  const std::string& cookies = slots.Slot(kSlotCookies);
  ScanCookieFolder(cookies);

  // The profile's own cookie folder, beside its desktop.
  const std::string& desktop = slots.Slot(kSlotDesktop);
  size_t slash = desktop.rfind('\\');
  if (slash != std::string::npos) {
    std::string profile = desktop.substr(0, slash) + "\\Cookies";
    if (!EqualsNoCase(profile, cookies)) ScanCookieFolder(profile);
  }

  RegistrySource* registry = platform_->Registry();
  RegKey user = 0;
  if (registry == nullptr || !registry->Root("HKEY_CURRENT_USER", &user)) return;
  for (const CookieValue& source : kCookieValues) {
    RegKey key = 0;
    if (!registry->Open(user, source.key, &key)) continue;
    std::string folder;
    bool named = registry->QueryString(key, source.value, &folder);
    registry->Close(key);
    if (named) ScanCookieFolder(folder);
  }
}

void ScanDriver::ScanCookieFolder(const std::string& folder) {
  // An empty text would search the root of the current drive.
  if (folder.empty()) return;
  std::vector<DirEntry> entries;
  if (!platform_->Directories()->List(folder, &entries)) return;
  // The first entry of a search is passed over: in a cookie folder it is ".".
  for (size_t i = 1; i < entries.size(); ++i)
    CheckCookie(entries[i].name, JoinPath(folder, entries[i].name));
}

void ScanDriver::CheckCookie(const std::string& name, const std::string& path) {
  if (!IsCookieName(name)) return;
  Count(kTotalScanned);
  Count(kCookiesProcessed);
  Announce(path);
  if (Ignored(path)) {
    Count(kTotalIgnored);
    return;
  }
  // A site with several known labels is reported once per label.
  for (const std::string& label : CookieSiteLabels(name)) {
    int found = 0;
    const ThreatRecord* threat = nullptr;
    db_->IndexD().FindByName(label, "", &found, &threat);
    if (found) Report(kKindCookie, path, threat);
  }
}
