// The Windows registry behind the RegistrySource interface (ANSI calls,
// KEY_READ, names read into 255-character buffers).
#ifndef QX_SCAN_WIN_WIN_REGISTRY_SOURCE_H_
#define QX_SCAN_WIN_WIN_REGISTRY_SOURCE_H_

#include "scan/registry_source.h"

class WinRegistrySource : public RegistrySource {
 public:
  bool Root(const std::string& hive, RegKey* key) override;
  bool Open(RegKey parent, const std::string& sub_key, RegKey* key) override;
  bool EnumKey(RegKey key, uint32_t index, std::string* name) override;
  bool EnumValue(RegKey key, uint32_t index, std::string* name) override;
  bool QueryString(RegKey key, const std::string& value, std::string* data) override;
  void Close(RegKey key) override;
};

#endif  // QX_SCAN_WIN_WIN_REGISTRY_SOURCE_H_
