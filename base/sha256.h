// SHA-256 (FIPS 180-4) and HMAC-SHA-256 (RFC 2104): the checksum and the
// seal of the files the program keeps, computed by the engine itself so that
// both builds give the same bytes.
#ifndef QX_BASE_SHA256_H_
#define QX_BASE_SHA256_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr size_t kSha256Size = 32;

// Hashes data handed in pieces; Finish gives the 32-byte digest and leaves
// the object to be Reset before another use.
class Sha256 {
 public:
  Sha256() { Reset(); }
  void Reset();
  void Update(std::string_view data);
  std::string Finish();

 private:
  void Block(const unsigned char* block);

  uint32_t state_[8];
  unsigned char buffer_[64];
  size_t buffered_ = 0;
  uint64_t length_ = 0;  // bytes hashed so far
};

std::string Sha256Of(std::string_view data);

// The MAC of data handed in pieces under one key.
class HmacSha256 {
 public:
  explicit HmacSha256(std::string_view key);
  void Update(std::string_view data) { inner_.Update(data); }
  std::string Finish();

 private:
  Sha256 inner_;
  std::string outer_pad_;
};

std::string HmacSha256Of(std::string_view key, std::string_view data);

// Compares two texts in a time that does not depend on where they differ.
bool EqualInConstantTime(std::string_view a, std::string_view b);

#endif  // QX_BASE_SHA256_H_
