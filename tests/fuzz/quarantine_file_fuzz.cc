// Reads arbitrary bytes as a quarantine file the way the quarantine list and
// the restore do: header, record, and a registry value's payload.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vault/quarantine_file.h"
#include "vault/quarantine_item.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view image(reinterpret_cast<const char*>(data), size);
  QuarantineItem item;
  std::string_view payload;
  if (ParseQuarantineFile(image, &item, &payload) != QuarantineFileStatus::kOk) return 0;
  std::string_view path = item.Path();
  if (path.size() > sizeof item.path) __builtin_trap();
  (void)QuarantineKindName(item.kind);
  (void)QuarantineKindIcon(item.kind);
  uint32_t type = 0;
  std::string value;
  if (ReadRegistryValuePayload(payload, &type, &value) == ValuePayloadStatus::kOk &&
      value.size() > payload.size())
    __builtin_trap();
  return 0;
}
