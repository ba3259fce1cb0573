/*
 * A growable byte buffer with a read/write position, every public call guarded by one mutex. Write
 * grows the block through Reserve, which keeps the old block when realloc fails. The length marks
 * how much has been written; the position may move past it.
 */
#include "db/buffer_stream.h"

#include <cstdlib>
#include <cstring>
#include <limits>

CBufferStream::~CBufferStream() { std::free(data_); }

bool CBufferStream::Reserve(size_t capacity) {
  void* grown = std::realloc(data_, capacity);
  if (!grown) return false;
  data_ = static_cast<char*>(grown);
  capacity_ = capacity;
  return true;
}

bool CBufferStream::Write(const void* data, size_t n) {
  std::lock_guard<std::mutex> lock(mu_);
  if (n == 0) return true;
  if (!data || n > std::numeric_limits<size_t>::max() - position_ - kGrowthStep) return false;
  size_t end = position_ + n;
  // Growth leaves a step to spare: a first write of 10 bytes from position 0 reserves 1034. The
  // test is >=, so a write that exactly fills the block also grows it.
  if (end >= capacity_ && !Reserve(end + kGrowthStep)) return false;
  // A position set beyond the length leaves a gap; it reads as zeros.
  if (position_ > length_) std::memset(data_ + length_, 0, position_ - length_);
  std::memcpy(data_ + position_, data, n);
  position_ = end;
  if (end > length_) length_ = end;
  return true;
}

int64_t CBufferStream::Read(void* out, size_t n) {
  std::lock_guard<std::mutex> lock(mu_);
  // At or past the end the result is -1 even when n is 0.
  if (position_ >= length_) return -1;
  size_t count = length_ - position_;
  if (n < count) count = n;
  if (count > 0) std::memcpy(out, data_ + position_, count);
  position_ += count;
  return static_cast<int64_t>(count);
}

void CBufferStream::SetPosition(size_t position) {
  std::lock_guard<std::mutex> lock(mu_);
  position_ = position;
}

size_t CBufferStream::GetPosition() const {
  std::lock_guard<std::mutex> lock(mu_);
  return position_;
}

size_t CBufferStream::GetLength() const {
  std::lock_guard<std::mutex> lock(mu_);
  return length_;
}

void CBufferStream::Truncate() {
  std::lock_guard<std::mutex> lock(mu_);
  // The position is left where it was, so a later Write beyond 0 zero-fills the gap up to it.
  length_ = 0;
  // Shrinking cannot really fail; if it does, the larger block stays.
  Reserve(kGrowthStep);
}

void CBufferStream::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  std::free(data_);
  data_ = nullptr;
  length_ = position_ = capacity_ = 0;
}

std::string CBufferStream::Contents() const {
  std::lock_guard<std::mutex> lock(mu_);
  return length_ ? std::string(data_, length_) : std::string();
}
