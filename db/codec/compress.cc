// zCompress, zDecompress, zFree: a 32-bit length, then a zlib stream (the
// format is described in codec_api.h).
#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "db/codec/codec_api.h"

namespace {

constexpr uint32_t kLengthBytes = 4;

int Fail(void** out, uint32_t* out_len) {
  if (out) *out = nullptr;
  if (out_len) *out_len = 0;
  return 1;
}

}  // namespace

extern "C" int QX_CODEC_CALL zCompress(const void* in, uint32_t in_len, void** out,
                                       uint32_t* out_len) {
  if (!out || !out_len) return Fail(out, out_len);
  if ((in_len > 0 && !in) || in_len > kCodecMaxBlock) return Fail(out, out_len);
  uLong bound = compressBound(in_len);
  auto* buf = static_cast<uint8_t*>(std::malloc(kLengthBytes + bound));
  if (!buf) return Fail(out, out_len);
  for (uint32_t i = 0; i < kLengthBytes; ++i) buf[i] = static_cast<uint8_t>(in_len >> (8 * i));
  static const Bytef kNothing = 0;
  uLongf packed = bound;
  int rc = compress2(buf + kLengthBytes, &packed, in_len ? static_cast<const Bytef*>(in) : &kNothing,
                     in_len, Z_DEFAULT_COMPRESSION);
  if (rc != Z_OK) {
    std::free(buf);
    return Fail(out, out_len);
  }
  *out = buf;
  *out_len = static_cast<uint32_t>(kLengthBytes + packed);
  return 0;
}

extern "C" int QX_CODEC_CALL zDecompress(const void* in, uint32_t in_len, void** out,
                                         uint32_t* out_len) {
  if (!out || !out_len) return Fail(out, out_len);
  if (!in || in_len <= kLengthBytes) return Fail(out, out_len);
  const auto* src = static_cast<const uint8_t*>(in);
  uint32_t stated = 0;
  for (uint32_t i = 0; i < kLengthBytes; ++i) stated |= uint32_t{src[i]} << (8 * i);
  uint32_t packed = in_len - kLengthBytes;
  // Deflate cannot expand by more than about 1032 to 1; a larger stated
  // length is garbage, and refusing it keeps garbage from costing memory.
  if (stated > kCodecMaxBlock || stated / 1032 > packed) return Fail(out, out_len);
  // One spare byte shows whether the stream holds more than it says.
  auto* buf = static_cast<uint8_t*>(std::malloc(stated + 1));
  if (!buf) return Fail(out, out_len);
  z_stream z;
  std::memset(&z, 0, sizeof(z));
  if (inflateInit(&z) != Z_OK) {
    std::free(buf);
    return Fail(out, out_len);
  }
  z.next_in = const_cast<Bytef*>(src + kLengthBytes);
  z.avail_in = packed;
  z.next_out = buf;
  z.avail_out = stated + 1;
  int rc = inflate(&z, Z_FINISH);
  // The stream must end exactly where the block ends and give exactly the
  // stated length.
  bool ok = rc == Z_STREAM_END && z.total_out == stated && z.avail_in == 0;
  inflateEnd(&z);
  if (!ok) {
    std::free(buf);
    return Fail(out, out_len);
  }
  if (stated == 0) {
    std::free(buf);
    buf = nullptr;
  }
  *out = buf;
  *out_len = stated;
  return 0;
}

extern "C" void QX_CODEC_CALL zFree(void* block) { std::free(block); }
