// CCodecStream compresses and enciphers (encode) or deciphers and
// decompresses (decode) byte blocks through the codec libraries.
#ifndef QX_DB_CODEC_STREAM_H_
#define QX_DB_CODEC_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "db/buffer_stream.h"
#include "db/codec_library.h"

// Written at the start of the output in the encode direction; 80 bytes,
// little-endian, at fixed offsets. No reader looks at it.
struct CodecHeader {
  char magic[16] = {};        // 0: "SCFILESPYWAREDB" and a zero byte
  double version = 1.0;       // 16
  char guid[37] = {};         // 24: "0B38BEBE-049B-879A-6400-808D5F942016" and a zero byte
  char reserved1[3] = {};     // 61: written as zeros
  int32_t encipher = 0;       // 64: encipher switch
  int32_t compress = 0;       // 68: compress switch
  uint32_t extra_length = 0;  // 72: length of the extra text
  uint32_t reserved2 = 0;     // 76: written as zeros

  static constexpr size_t kSize = 80;
  CodecHeader();
  // The 80 bytes as written to the output.
  std::string Serialize() const;
};

class CCodecStream {
 public:
  enum Direction : int32_t { kNone = 0, kEncode = 1, kDecode = 2 };

  // Binds the codec libraries from the program folder.
  CCodecStream();
  // Binds them from another folder (with its trailing separator).
  explicit CCodecStream(const std::string& library_folder);
  // Works through a library bound by the caller.
  explicit CCodecStream(std::unique_ptr<CCodecLibrary> library);
  ~CCodecStream();
  CCodecStream(const CCodecStream&) = delete;
  CCodecStream& operator=(const CCodecStream&) = delete;

  bool IsBound() const { return library_->IsBound(); }

  void SetKey(const std::string& key);
  void SetOptions(const std::string& extra_text, int32_t compress, int32_t encipher);
  // Truncates and rewinds the output; in the encode direction then writes
  // the header and the extra text (the position is left after them).
  void SetDirection(int32_t direction);

  // Encodes or decodes one block into the output at its position. False when
  // the libraries are not bound (no library is called), when a codec function
  // refused the block by handing back an empty one (wrong key, damaged data:
  // nothing is written), or when the output could not grow. Return values of
  // the codec functions are not looked at. Direction 0 does nothing and
  // returns true.
  bool Process(const void* data, size_t n);

  void Rewind();
  size_t Length() const;
  // Reads up to n bytes from the output; returns the count, -1 at the end.
  int64_t ReadOut(void* out, size_t n);
  void Truncate();

  const CodecHeader& Header() const { return header_; }

 private:
  bool Decode(const void* data, uint32_t n);
  bool Encode(const void* data, uint32_t n);

  std::string key_;
  CodecHeader header_;
  std::string extra_text_;
  int32_t compress_ = 0;
  int32_t encipher_ = 0;
  int32_t direction_ = kNone;
  CBufferStream output_;
  std::unique_ptr<CCodecLibrary> library_;
};

#endif  // QX_DB_CODEC_STREAM_H_
