// Blowfish (Schneier, 1993): 64-bit blocks, 16 rounds, keys of 1 to 56
// bytes. Blocks are two 32-bit halves read big-endian from the bytes.
#ifndef QX_DB_CODEC_BLOWFISH_H_
#define QX_DB_CODEC_BLOWFISH_H_

#include <cstddef>
#include <cstdint>

class Blowfish {
 public:
  static constexpr size_t kBlockSize = 8;
  static constexpr size_t kMaxKeyBytes = 56;

  // Keys longer than kMaxKeyBytes use their first kMaxKeyBytes bytes; an
  // empty key is the caller's error (see codec_api.h: it is refused there).
  Blowfish(const uint8_t* key, size_t key_len);

  void EncryptBlock(const uint8_t in[8], uint8_t out[8]) const;
  void DecryptBlock(const uint8_t in[8], uint8_t out[8]) const;

 private:
  uint32_t F(uint32_t x) const;
  void Encrypt(uint32_t* left, uint32_t* right) const;
  void Decrypt(uint32_t* left, uint32_t* right) const;

  uint32_t p_[18];
  uint32_t s_[4][256];
};

#endif  // QX_DB_CODEC_BLOWFISH_H_
