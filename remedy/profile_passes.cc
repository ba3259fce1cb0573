/*
 * Chooses which profile indexes a scan of every user runs over, and trims each pass's options so a
 * later pass scans only its own share: the current user's and class roots, and folders no earlier
 * pass scanned.
 */
#include "remedy/profile_passes.h"

#include <utility>

#include "base/text.h"
#include "scan/registry_source.h"

namespace {

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

bool ChooseProfiles(ProfileSource* source, const std::string& user, const std::string& where,
                    std::vector<int>* passes, std::string* error) {
  passes->clear();
  const std::vector<std::string> names = source->ProfileNames();
  for (size_t i = 0; i < names.size(); ++i) {
    if (user.empty() || EqualsNoCase(names[i], user)) passes->push_back(static_cast<int>(i));
  }
  // Only a named user can fail: with user empty and no profiles, the machine alone (-1) is
  // scanned. The message lists the names read, e.g. user "eve" with profiles bob and amy ends in
  // "(profiles: bob, amy)".
  if (!user.empty() && passes->empty()) {
    std::string listed;
    for (const std::string& name : names) listed += (listed.empty() ? "" : ", ") + name;
    *error = "no profile " + user + " on " + where +
             (listed.empty() ? std::string(" (it has none that can be read)") : " (profiles: " + listed + ")");
    return false;
  }
  if (passes->empty()) passes->push_back(-1);
  return true;
}

void KeepPassOwnChoice(bool first, ScanOptions* options, std::vector<std::string>* scanned) {
  if (!first) {
    std::vector<ScanRegistryRoot> own;
    // Roots are matched by the start of their display name in any case; a dropped root that the
    // options opened themselves (owned) is closed so its key is not left open.
    for (ScanRegistryRoot& root : options->registryRoots) {
      if (StartsWithNoCase(root.displayName, "HKEY_CURRENT_USER") ||
          StartsWithNoCase(root.displayName, "HKEY_CLASSES_ROOT")) {
        own.push_back(root);
      } else if (root.owned && options->registry != nullptr) {
        options->registry->Close(root.key);
      }
    }
    options->registryRoots = std::move(own);
  }
  std::vector<std::string> fresh;
  for (const std::string& folder : options->folders) {
    bool seen = false;
    for (const std::string& done : *scanned) seen = seen || EqualsNoCase(done, folder);
    if (!seen) fresh.push_back(folder);
  }
  options->folders = fresh;
  scanned->insert(scanned->end(), fresh.begin(), fresh.end());
}
