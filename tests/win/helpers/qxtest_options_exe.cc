// Prints the Windows family and the Deep search's registry roots as the
// search-method page builds them; run under Wine's per-program version
// setting to see the 9x family's roots.
#include <windows.h>

#include <cstdio>

#include "app/win/method_selection_page.h"
#include "app/win/process_objects.h"
#include "scan/option_builder.h"
#include "scan/scan_options.h"
#include "scan/scan_platform.h"

int main() {
  ScanPlatform* platform = OptionPlatform();
  std::printf("family %d\n", platform->Family());
  BuildDeepOptions(platform, &TheScanOptions());
  for (const ScanRegistryRoot& root : TheScanOptions().registryRoots) std::printf("%s\n", root.displayName.c_str());
  return 0;
}
