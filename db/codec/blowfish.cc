/*
 * Blowfish block cipher: the constructor builds the P-array and S-boxes from the initial tables
 * and the key, and the block calls convert 8 bytes to two big-endian halves around the 16-round
 * Encrypt or Decrypt.
 */
#include "db/codec/blowfish.h"

#include <cstring>

namespace {
#include "db/codec/blowfish_tables.inc"

uint32_t LoadBig(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void StoreBig(uint32_t v, uint8_t* p) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

}  // namespace

Blowfish::Blowfish(const uint8_t* key, size_t key_len) {
  std::memcpy(p_, kInitP, sizeof(p_));
  std::memcpy(s_, kInitS, sizeof(s_));
  if (key_len > kMaxKeyBytes) key_len = kMaxKeyBytes;
  if (key_len > 0) {
    // The key, repeated cyclically, is folded into the P-array.
    size_t k = 0;
    // Each P entry takes the next 4 key bytes, wrapping: for the key "ab" every word is
    // 'a','b','a','b'. With an empty key this step is skipped and only the tables shape the
    // schedule.
    for (uint32_t& p : p_) {
      uint32_t word = 0;
      for (int i = 0; i < 4; ++i) {
        word = (word << 8) | key[k];
        k = (k + 1) % key_len;
      }
      p ^= word;
    }
  }
  // Then the all-zero block, enciphered again and again, replaces the
  // P-array and the S-boxes in turn.
  uint32_t left = 0, right = 0;
  for (int i = 0; i < 18; i += 2) {
    // left and right carry over from one call to the next, so each pair depends on all those
    // before it, first across the P-array and then across the S-boxes.
    Encrypt(&left, &right);
    p_[i] = left;
    p_[i + 1] = right;
  }
  for (auto& box : s_) {
    for (int i = 0; i < 256; i += 2) {
      Encrypt(&left, &right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
}

uint32_t Blowfish::F(uint32_t x) const {
  // The four bytes of x, from high to low, index the four S-boxes; the results are combined by
  // addition modulo 2^32 and XOR.
  return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
}

void Blowfish::Encrypt(uint32_t* left, uint32_t* right) const {
  uint32_t l = *left, r = *right;
  // Two rounds per pass, so the halves trade roles without a swap; the final swap below undoes the
  // last one.
  for (int i = 0; i < 16; i += 2) {
    l ^= p_[i];
    r ^= F(l);
    r ^= p_[i + 1];
    l ^= F(r);
  }
  l ^= p_[16];
  r ^= p_[17];
  *left = r;
  *right = l;
}

void Blowfish::Decrypt(uint32_t* left, uint32_t* right) const {
  uint32_t l = *left, r = *right;
  // The same rounds with the P entries taken from 17 down to 0, which reverses Encrypt.
  for (int i = 17; i > 1; i -= 2) {
    l ^= p_[i];
    r ^= F(l);
    r ^= p_[i - 1];
    l ^= F(r);
  }
  l ^= p_[1];
  r ^= p_[0];
  *left = r;
  *right = l;
}

void Blowfish::EncryptBlock(const uint8_t in[8], uint8_t out[8]) const {
  uint32_t l = LoadBig(in), r = LoadBig(in + 4);
  Encrypt(&l, &r);
  StoreBig(l, out);
  StoreBig(r, out + 4);
}

void Blowfish::DecryptBlock(const uint8_t in[8], uint8_t out[8]) const {
  uint32_t l = LoadBig(in), r = LoadBig(in + 4);
  Decrypt(&l, &r);
  StoreBig(l, out);
  StoreBig(r, out + 4);
}
