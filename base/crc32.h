// The standard CRC-32 (the checksum of zlib and ZIP) used as the name hash of
// the item indexes and the ignore list; its table is built once per process.
#ifndef QX_BASE_CRC32_H_
#define QX_BASE_CRC32_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

uint32_t Crc32(const void* data, size_t n);
inline uint32_t Crc32(std::string_view text) { return Crc32(text.data(), text.size()); }

#endif  // QX_BASE_CRC32_H_
