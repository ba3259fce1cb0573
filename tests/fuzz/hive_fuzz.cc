// The hive reader: any bytes as the SYSTEM hive of an offline registry, then
// every key walked as a Deep scan walks it, with its values and CurrentControlSet.
#include <cstddef>
#include <cstdint>
#include <string>

#include "scan/posix/hive_file.h"
#include "scan/posix/offline_registry.h"

namespace {

void Walk(OfflineRegistry* registry, RegKey key, int depth) {
  std::string name;
  for (uint32_t i = 0; registry->EnumValue(key, i, &name); ++i) {
    std::string data;
    registry->QueryString(key, name, &data);
  }
  for (uint32_t i = 0; registry->EnumKey(key, i, &name); ++i) {
    RegKey sub = 0;
    if (!registry->Open(key, name, &sub)) continue;
    Walk(registry, sub, depth + 1);
    registry->Close(sub);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  std::unique_ptr<HiveFile> hive =
      HiveFile::OpenImage(std::string(reinterpret_cast<const char*>(data), size), "H", &error);
  if (!hive) return 0;
  {
    OfflineRegistry registry(nullptr, hive.get(), {});
    RegKey root = 0;
    if (registry.Root("HKEY_LOCAL_MACHINE", &root)) Walk(&registry, root, 0);
  }
  // The whole check that comes before a hive is changed.
  hive->CheckAll();
  return 0;
}
