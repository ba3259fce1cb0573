/*
 * Empties the scan options and keeps the process-wide heuristic level in an atomic.
 */
#include "scan/scan_options.h"

#include <atomic>

void ScanOptions::Clear() {
  for (const ScanRegistryRoot& root : registryRoots) {
    // Closes only the keys the builder opened, and only when their source is set.
    if (root.owned && registry != nullptr) registry->Close(root.key);
  }
  registryRoots.clear();
  folders.clear();
  scanCookies = false;
  scanMemory = false;
}

namespace {
std::atomic<int32_t> g_heuristic_level{0};
}

int32_t HeuristicLevelSetting() { return g_heuristic_level.load(); }
void SetHeuristicLevelSetting(int32_t level) { g_heuristic_level.store(level); }
