// MD5 (RFC 1321) and the MD5 text of a file: the checksum by which the threat
// database recognises a known file whatever its name.
#ifndef QX_SCAN_MD5_H_
#define QX_SCAN_MD5_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class Env;

class Md5 {
 public:
  Md5();
  void Update(const void* data, size_t n);
  // Standard padding and bit count; the digest in byte order. Call once.
  void Finish(uint8_t digest[16]);

  // Digest as 32 lower-case hexadecimal digits.
  static std::string ToHex(const uint8_t digest[16]);
  static std::string HexOf(std::string_view data);

 private:
  void Transform(const uint8_t block[64]);

  uint32_t state_[4];
  uint64_t bytes_ = 0;
  uint8_t buffer_[64];
  size_t buffered_ = 0;
};

// What reading a file for its MD5 text came to.
enum class Md5Check {
  kText,     // the text is set: the digest, or "123" when unreadable
  kTooLong,  // the file held more than the limit; no text
};

// The MD5 text of a file's bytes, or "123" when it cannot be opened or read
// (a device, a pipe or anything else that is not a regular file is never
// opened). At most limit + 1 bytes are read: a file found longer than limit,
// whatever its directory entry said, gives kTooLong.
Md5Check Md5TextWithin(Env* env, const std::string& path, uint64_t limit, std::string* text);

// The same without a limit.
std::string Md5Text(Env* env, const std::string& path);

#endif  // QX_SCAN_MD5_H_
