// bfEnc, bfDec, bfFree: Blowfish-CBC with a zero initial vector behind a
// length block (the format is described in codec_api.h).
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

namespace {

// The first plain block: the data length, little-endian, then a check word
// that a wrong key or damaged data garbles.
constexpr uint8_t kCheck[4] = {'Q', 'X', 'B', 'F'};

uint32_t RoundUpToBlock(uint32_t n) { return (n + 7u) & ~7u; }

}  // namespace

extern "C" int QX_CODEC_CALL bfEnc(const char* key, const void* in, uint32_t in_len, void** out,
                                   uint32_t* out_len) {
  if (!out || !out_len) return Fail(out, out_len);
  if ((in_len > 0 && !in) || in_len > kCodecMaxBlock) return Fail(out, out_len);
  CipherPtr cipher = MakeCipher(key);
  if (!cipher) return Fail(out, out_len);
  uint32_t total = 8 + RoundUpToBlock(in_len);
  auto* buf = static_cast<uint8_t*>(std::calloc(total, 1));
  if (!buf) return Fail(out, out_len);
  for (int i = 0; i < 4; ++i) buf[i] = static_cast<uint8_t>(in_len >> (8 * i));
  std::memcpy(buf + 4, kCheck, 4);
  if (in_len) std::memcpy(buf + 8, in, in_len);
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
  if (!in || in_len < 8) return Fail(out, out_len);
  CipherPtr cipher = MakeCipher(key);
  if (!cipher) return Fail(out, out_len);
  const auto* src = static_cast<const uint8_t*>(in);
  uint8_t first[8];
  cipher->DecryptBlock(src, first);
  // A wrong key or damaged data shows here almost always.
  if (std::memcmp(first + 4, kCheck, 4) != 0) return Fail(out, out_len);
  uint32_t len = first[0] | first[1] << 8 | first[2] << 16 | static_cast<uint32_t>(first[3]) << 24;
  if (len > kCodecMaxBlock || RoundUpToBlock(len) > in_len - 8) return Fail(out, out_len);
  uint32_t body = RoundUpToBlock(len);
  auto* buf = static_cast<uint8_t*>(std::malloc(body ? body : 1));
  if (!buf) return Fail(out, out_len);
  for (uint32_t off = 0; off < body; off += 8) {
    cipher->DecryptBlock(src + 8 + off, buf + off);
    for (int i = 0; i < 8; ++i) buf[off + i] ^= src[off + i];
  }
  // The padding of the last block is zero; anything else is damage.
  bool ok = true;
  for (uint32_t i = len; i < body; ++i) ok = ok && buf[i] == 0;
  if (!ok || len == 0) {
    std::free(buf);
    if (!ok) return Fail(out, out_len);
    buf = nullptr;
  }
  *out = buf;
  *out_len = len;
  return 0;
}

extern "C" void QX_CODEC_CALL bfFree(void* block) { std::free(block); }
