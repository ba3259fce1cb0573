// The registry walk: a key, then each of its sub-trees in enumeration order,
// then its own values.
#include "base/text.h"
#include "db/item_kind.h"
#include "db/threat_database.h"
#include "scan/registry_source.h"
#include "scan/scan_driver.h"
#include "scan/scan_platform.h"

void ScanDriver::WalkRegistry(RegKey key, const std::string& display_name) {
  if (IsStopped()) return;
  RegistrySource* registry = platform_->Registry();
  if (registry == nullptr) return;
  std::string name = display_name;
  UpperCaseInPlace(&name);

  Count(kTotalScanned);
  Count(kKeysProcessed);
  if (Ignored(name)) {
    Count(kTotalIgnored);
  } else if (const ThreatRecord* threat = FindPath(db_->IndexE(), name, "")) {
    Report(kKindRegistryKey, name, threat);
  }

  std::string child;
  for (uint32_t index = 0;; ++index) {
    if (IsStopped()) return;
    // A name that does not fit the buffer ends the enumeration, as any
    // other failure does.
    if (!registry->EnumKey(key, index, &child) || child.size() >= kRegNameBuffer) break;
    RegKey sub = 0;
    if (!registry->Open(key, child, &sub)) continue;
    // The class registrations under the hives are reached through
    // HKEY_CLASSES_ROOT; their copies are never entered.
    if (!EqualsNoCase(child, "Classes")) WalkRegistry(sub, name + "\\" + child);
    registry->Close(sub);
  }

  std::string value;
  for (uint32_t index = 0;; ++index) {
    if (IsStopped()) return;
    if (!registry->EnumValue(key, index, &value) || value.size() >= kRegNameBuffer) break;
    std::string full = name + "\\" + value;
    Announce(full);
    Count(kTotalScanned);
    Count(kKeysProcessed);
    if (value.empty()) continue;  // the default value is counted, never looked up
    if (Ignored(full)) {
      Count(kTotalIgnored);
    } else if (const ThreatRecord* threat = FindPath(db_->IndexE(), full, "")) {
      Report(kKindRegistryValue, full, threat, value);
    }
  }
}
