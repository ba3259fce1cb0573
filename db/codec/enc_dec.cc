// bfEnc, bfDec, bfFree: Blowfish-CBC with a zero initial vector and PKCS#7
// padding (the format is described in codec_api.h).
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "db/codec/blowfish.h"
#include "db/codec/codec_api.h"

namespace {

int Fail(void** out, uint32_t* out_len) {
  if (out) *out = nullptr;
  if (out_len) *out_len = 0;
  return 1;
}

// The key schedule is about 4 KiB; keep it off the caller's stack. Plain
// malloc keeps the C++ runtime's allocation and exception code out of the
// library.
static_assert(std::is_trivially_destructible<Blowfish>::value, "freed without a destructor");

struct FreeCipher {
  void operator()(Blowfish* cipher) const { std::free(cipher); }  // trivially destructible
};
using CipherPtr = std::unique_ptr<Blowfish, FreeCipher>;

CipherPtr MakeCipher(const char* key) {
  if (!key || !*key) return nullptr;
  void* memory = std::malloc(sizeof(Blowfish));
  if (!memory) return nullptr;
  return CipherPtr(new (memory) Blowfish(reinterpret_cast<const uint8_t*>(key), std::strlen(key)));
}

}  // namespace

extern "C" int QX_CODEC_CALL bfEnc(const char* key, const void* in, uint32_t in_len, void** out,
                                   uint32_t* out_len) {
  if (!out || !out_len) return Fail(out, out_len);
  if ((in_len > 0 && !in) || in_len > kCodecMaxBlock) return Fail(out, out_len);
  CipherPtr cipher = MakeCipher(key);
  if (!cipher) return Fail(out, out_len);
  uint32_t pad = 8 - in_len % 8;
  uint32_t total = in_len + pad;
  auto* buf = static_cast<uint8_t*>(std::malloc(total));
  if (!buf) return Fail(out, out_len);
  if (in_len) std::memcpy(buf, in, in_len);
  std::memset(buf + in_len, static_cast<int>(pad), pad);
  uint8_t chain[8] = {0};
  for (uint32_t off = 0; off < total; off += 8) {
    uint8_t* block = buf + off;
    for (int i = 0; i < 8; ++i) block[i] ^= chain[i];
    cipher->EncryptBlock(block, block);
    std::memcpy(chain, block, 8);
  }
  *out = buf;
  *out_len = total;
  return 0;
}

extern "C" int QX_CODEC_CALL bfDec(const char* key, const void* in, uint32_t in_len, void** out,
                                   uint32_t* out_len) {
  if (!out || !out_len) return Fail(out, out_len);
  if (!in || in_len == 0 || in_len % 8 != 0 || in_len > kCodecMaxBlock + 8) {
    return Fail(out, out_len);
  }
  CipherPtr cipher = MakeCipher(key);
  if (!cipher) return Fail(out, out_len);
  auto* buf = static_cast<uint8_t*>(std::malloc(in_len));
  if (!buf) return Fail(out, out_len);
  const auto* src = static_cast<const uint8_t*>(in);
  uint8_t chain[8] = {0};
  for (uint32_t off = 0; off < in_len; off += 8) {
    cipher->DecryptBlock(src + off, buf + off);
    for (int i = 0; i < 8; ++i) buf[off + i] ^= chain[i];
    std::memcpy(chain, src + off, 8);
  }
  // A wrong key or damaged data shows here almost always.
  uint8_t pad = buf[in_len - 1];
  bool ok = pad >= 1 && pad <= 8;
  for (uint32_t i = 0; ok && i < pad; ++i) ok = buf[in_len - 1 - i] == pad;
  if (!ok) {
    std::free(buf);
    return Fail(out, out_len);
  }
  uint32_t len = in_len - pad;
  if (len == 0) {
    std::free(buf);
    buf = nullptr;
  }
  *out = buf;
  *out_len = len;
  return 0;
}

extern "C" void QX_CODEC_CALL bfFree(void* block) { std::free(block); }
