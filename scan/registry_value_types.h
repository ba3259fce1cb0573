// The registry's own codes for the types of its values, shared by the live
// registry, the registry in memory and the hive files of a volume offline.
#ifndef QX_SCAN_REGISTRY_VALUE_TYPES_H_
#define QX_SCAN_REGISTRY_VALUE_TYPES_H_

#include <cstdint>

constexpr uint32_t kRegNone = 0;
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
constexpr uint32_t kRegMultiSz = 7;

#endif  // QX_SCAN_REGISTRY_VALUE_TYPES_H_
