// CBufferStream is a growable memory buffer with a byte position. Every
// operation holds the stream's own lock, so each one is atomic.
#ifndef QX_DB_BUFFER_STREAM_H_
#define QX_DB_BUFFER_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

class CBufferStream {
 public:
  static constexpr size_t kGrowthStep = 1024;

  CBufferStream() = default;
  ~CBufferStream();
  CBufferStream(const CBufferStream&) = delete;
  CBufferStream& operator=(const CBufferStream&) = delete;

  // Copies n bytes at the position and moves the position past them; the
  // length becomes the larger of the old length and the new position. Bytes
  // skipped over by a position beyond the length read as zero. False (and
  // nothing changed) when the memory cannot be had.
  bool Write(const void* data, size_t n);

  // Copies up to n bytes from the position and moves past them. Returns the
  // count, or -1 when the position is at or past the length.
  int64_t Read(void* out, size_t n);

  void SetPosition(size_t position);
  size_t GetPosition() const;
  size_t GetLength() const;

  // Length 0 and storage back to one growth step; the position is kept.
  void Truncate();
  // Frees the storage; length, position and capacity become 0.
  void Clear();

  // A copy of the whole content, whatever the position.
  std::string Contents() const;

 private:
  bool Reserve(size_t capacity);  // callers hold mu_

  mutable std::mutex mu_;  // the stream's critical section
  char* data_ = nullptr;
  size_t length_ = 0;
  size_t position_ = 0;
  size_t capacity_ = 0;
};

#endif  // QX_DB_BUFFER_STREAM_H_
