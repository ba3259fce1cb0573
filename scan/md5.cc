// MD5 after RFC 1321.
#include "scan/md5.h"

#include <cstring>
#include <memory>

#include "base/env.h"

namespace {

inline uint32_t Rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

inline uint32_t Load32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// floor(abs(sin(i + 1)) * 2^32), the RFC's table T.
const uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

#define QX_MD5_STEP(f, a, b, c, d, k, s, i) \
  a = b + Rotl(a + f(b, c, d) + x[k] + kT[i], s)
#define QX_F(x, y, z) (z ^ (x & (y ^ z)))
#define QX_G(x, y, z) (y ^ (z & (x ^ y)))
#define QX_H(x, y, z) (x ^ y ^ z)
#define QX_I(x, y, z) (y ^ (x | ~z))

}  // namespace

Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, buffer_{} {}

void Md5::Transform(const uint8_t block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = Load32(block + 4 * i);
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];

  QX_MD5_STEP(QX_F, a, b, c, d, 0, 7, 0);    QX_MD5_STEP(QX_F, d, a, b, c, 1, 12, 1);
  QX_MD5_STEP(QX_F, c, d, a, b, 2, 17, 2);   QX_MD5_STEP(QX_F, b, c, d, a, 3, 22, 3);
  QX_MD5_STEP(QX_F, a, b, c, d, 4, 7, 4);    QX_MD5_STEP(QX_F, d, a, b, c, 5, 12, 5);
  QX_MD5_STEP(QX_F, c, d, a, b, 6, 17, 6);   QX_MD5_STEP(QX_F, b, c, d, a, 7, 22, 7);
  QX_MD5_STEP(QX_F, a, b, c, d, 8, 7, 8);    QX_MD5_STEP(QX_F, d, a, b, c, 9, 12, 9);
  QX_MD5_STEP(QX_F, c, d, a, b, 10, 17, 10); QX_MD5_STEP(QX_F, b, c, d, a, 11, 22, 11);
  QX_MD5_STEP(QX_F, a, b, c, d, 12, 7, 12);  QX_MD5_STEP(QX_F, d, a, b, c, 13, 12, 13);
  QX_MD5_STEP(QX_F, c, d, a, b, 14, 17, 14); QX_MD5_STEP(QX_F, b, c, d, a, 15, 22, 15);

  QX_MD5_STEP(QX_G, a, b, c, d, 1, 5, 16);   QX_MD5_STEP(QX_G, d, a, b, c, 6, 9, 17);
  QX_MD5_STEP(QX_G, c, d, a, b, 11, 14, 18); QX_MD5_STEP(QX_G, b, c, d, a, 0, 20, 19);
  QX_MD5_STEP(QX_G, a, b, c, d, 5, 5, 20);   QX_MD5_STEP(QX_G, d, a, b, c, 10, 9, 21);
  QX_MD5_STEP(QX_G, c, d, a, b, 15, 14, 22); QX_MD5_STEP(QX_G, b, c, d, a, 4, 20, 23);
  QX_MD5_STEP(QX_G, a, b, c, d, 9, 5, 24);   QX_MD5_STEP(QX_G, d, a, b, c, 14, 9, 25);
  QX_MD5_STEP(QX_G, c, d, a, b, 3, 14, 26);  QX_MD5_STEP(QX_G, b, c, d, a, 8, 20, 27);
  QX_MD5_STEP(QX_G, a, b, c, d, 13, 5, 28);  QX_MD5_STEP(QX_G, d, a, b, c, 2, 9, 29);
  QX_MD5_STEP(QX_G, c, d, a, b, 7, 14, 30);  QX_MD5_STEP(QX_G, b, c, d, a, 12, 20, 31);

  QX_MD5_STEP(QX_H, a, b, c, d, 5, 4, 32);   QX_MD5_STEP(QX_H, d, a, b, c, 8, 11, 33);
  QX_MD5_STEP(QX_H, c, d, a, b, 11, 16, 34); QX_MD5_STEP(QX_H, b, c, d, a, 14, 23, 35);
  QX_MD5_STEP(QX_H, a, b, c, d, 1, 4, 36);   QX_MD5_STEP(QX_H, d, a, b, c, 4, 11, 37);
  QX_MD5_STEP(QX_H, c, d, a, b, 7, 16, 38);  QX_MD5_STEP(QX_H, b, c, d, a, 10, 23, 39);
  QX_MD5_STEP(QX_H, a, b, c, d, 13, 4, 40);  QX_MD5_STEP(QX_H, d, a, b, c, 0, 11, 41);
  QX_MD5_STEP(QX_H, c, d, a, b, 3, 16, 42);  QX_MD5_STEP(QX_H, b, c, d, a, 6, 23, 43);
  QX_MD5_STEP(QX_H, a, b, c, d, 9, 4, 44);   QX_MD5_STEP(QX_H, d, a, b, c, 12, 11, 45);
  QX_MD5_STEP(QX_H, c, d, a, b, 15, 16, 46); QX_MD5_STEP(QX_H, b, c, d, a, 2, 23, 47);

  QX_MD5_STEP(QX_I, a, b, c, d, 0, 6, 48);   QX_MD5_STEP(QX_I, d, a, b, c, 7, 10, 49);
  QX_MD5_STEP(QX_I, c, d, a, b, 14, 15, 50); QX_MD5_STEP(QX_I, b, c, d, a, 5, 21, 51);
  QX_MD5_STEP(QX_I, a, b, c, d, 12, 6, 52);  QX_MD5_STEP(QX_I, d, a, b, c, 3, 10, 53);
  QX_MD5_STEP(QX_I, c, d, a, b, 10, 15, 54); QX_MD5_STEP(QX_I, b, c, d, a, 1, 21, 55);
  QX_MD5_STEP(QX_I, a, b, c, d, 8, 6, 56);   QX_MD5_STEP(QX_I, d, a, b, c, 15, 10, 57);
  QX_MD5_STEP(QX_I, c, d, a, b, 6, 15, 58);  QX_MD5_STEP(QX_I, b, c, d, a, 13, 21, 59);
  QX_MD5_STEP(QX_I, a, b, c, d, 4, 6, 60);   QX_MD5_STEP(QX_I, d, a, b, c, 11, 10, 61);
  QX_MD5_STEP(QX_I, c, d, a, b, 2, 15, 62);  QX_MD5_STEP(QX_I, b, c, d, a, 9, 21, 63);

  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void Md5::Update(const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  bytes_ += n;
  if (buffered_ > 0) {
    size_t take = 64 - buffered_;
    if (take > n) take = n;
    std::memcpy(buffer_ + buffered_, p, take);
    buffered_ += take;
    p += take;
    n -= take;
    if (buffered_ < 64) return;
    Transform(buffer_);
    buffered_ = 0;
  }
  for (; n >= 64; p += 64, n -= 64) Transform(p);
  if (n > 0) {
    std::memcpy(buffer_, p, n);
    buffered_ = n;
  }
}

void Md5::Finish(uint8_t digest[16]) {
  uint64_t bits = bytes_ * 8;
  static const uint8_t kPad[64] = {0x80};
  size_t pad = buffered_ < 56 ? 56 - buffered_ : 120 - buffered_;
  Update(kPad, pad);
  uint8_t length[8];
  for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bits >> (8 * i));
  Update(length, 8);
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 4; ++k) digest[4 * i + k] = static_cast<uint8_t>(state_[i] >> (8 * k));
  }
}

std::string Md5::ToHex(const uint8_t digest[16]) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex(32, '0');
  for (int i = 0; i < 16; ++i) {
    hex[2 * i] = kDigits[digest[i] >> 4];
    hex[2 * i + 1] = kDigits[digest[i] & 0xF];
  }
  return hex;
}

std::string Md5::HexOf(std::string_view data) {
  Md5 md5;
  md5.Update(data.data(), data.size());
  uint8_t digest[16];
  md5.Finish(digest);
  return ToHex(digest);
}

Md5Check Md5TextWithin(Env* env, const std::string& path, uint64_t limit, std::string* text) {
  // Shared for reading only, as the scanners expect; the Env opens nothing
  // but a regular file, so a device or a pipe never stalls the scan. The
  // file is read in large pieces for speed and fed to MD5 in 1,024-byte
  // blocks; the digest does not depend on the block size. No more than
  // limit + 1 bytes are asked for, which is enough to tell a file that has
  // grown past the limit (or never ends) from one that fits.
  *text = "123";
  std::unique_ptr<SequentialFile> file = env->OpenSequential(path);
  if (!file) return Md5Check::kText;
  constexpr size_t kPiece = 256 * 1024;
  constexpr size_t kBlock = 1024;
  // One buffer per thread, kept: allocating and touching a fresh one for
  // every file cost more than hashing a small file (twice the time under Wine).
  thread_local std::unique_ptr<char[]> buf(new char[kPiece]);
  Md5 md5;
  uint64_t total = 0;
  for (;;) {
    uint64_t room = limit - total;  // total never exceeds limit here
    size_t want = room < kPiece ? static_cast<size_t>(room) + 1 : kPiece;
    size_t got = 0;
    if (!file->Read(want, buf.get(), &got)) return Md5Check::kText;
    if (got == 0) break;
    if (got > room) return Md5Check::kTooLong;
    total += got;
    for (size_t off = 0; off < got; off += kBlock) {
      md5.Update(buf.get() + off, got - off < kBlock ? got - off : kBlock);
    }
  }
  uint8_t digest[16];
  md5.Finish(digest);
  *text = Md5::ToHex(digest);
  return Md5Check::kText;
}

std::string Md5Text(Env* env, const std::string& path) {
  std::string text;
  Md5TextWithin(env, path, UINT64_MAX, &text);
  return text;
}
