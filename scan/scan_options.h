// The scan options: where the scan thread looks, built from the search method
// before the scan starts and only read while it runs.
#ifndef QX_SCAN_SCAN_OPTIONS_H_
#define QX_SCAN_SCAN_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "scan/registry_source.h"

struct ScanRegistryRoot {
  std::string displayName;  // the key's full name, written into findings
  RegKey key = 0;
  bool owned = false;       // opened by the builder (not a predefined root)
};

struct ScanOptions {
  std::vector<ScanRegistryRoot> registryRoots;  // walked in this order
  std::vector<std::string> folders;         // folder paths, or drives as "C:"
  bool scanCookies = false;
  bool scanMemory = false;

  // The source the owned keys were opened from; Clear closes them there.
  RegistrySource* registry = nullptr;

  ScanOptions() = default;
  ScanOptions(const ScanOptions&) = delete;
  ScanOptions& operator=(const ScanOptions&) = delete;

  // Empties both lists (closing the keys the builder opened) and clears
  // both flags.
  void Clear();
};

// The process-wide heuristic level setting: 0 (off) unless changed; the scan
// takes it once when it starts.
int32_t HeuristicLevelSetting();
void SetHeuristicLevelSetting(int32_t level);

#endif  // QX_SCAN_SCAN_OPTIONS_H_
