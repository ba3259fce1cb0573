#include "db/codec_stream.h"

#include <cstddef>
#include <cstring>
#include <utility>

static_assert(sizeof(double) == 8, "the header's version is an IEEE-754 double");
static_assert(sizeof(CodecHeader) == CodecHeader::kSize, "the codec header is 80 bytes");
static_assert(offsetof(CodecHeader, version) == 16 && offsetof(CodecHeader, guid) == 24 &&
                  offsetof(CodecHeader, reserved1) == 61 &&
                  offsetof(CodecHeader, encipher) == 64 &&
                  offsetof(CodecHeader, compress) == 68 &&
                  offsetof(CodecHeader, extra_length) == 72 &&
                  offsetof(CodecHeader, reserved2) == 76,
              "the codec header's offsets are a file format");

CodecHeader::CodecHeader() {
  std::memcpy(magic, "SCFILESPYWAREDB", 16);
  std::memcpy(guid, "0B38BEBE-049B-879A-6400-808D5F942016", 37);
}

std::string CodecHeader::Serialize() const {
  // Every supported target is little-endian, so the struct is the wire form.
  return std::string(reinterpret_cast<const char*>(this), kSize);
}

CCodecStream::CCodecStream() : library_(std::make_unique<CCodecLibrary>()) {}

CCodecStream::CCodecStream(const std::string& library_folder)
    : library_(std::make_unique<CCodecLibrary>(library_folder)) {}

CCodecStream::CCodecStream(std::unique_ptr<CCodecLibrary> library)
    : library_(std::move(library)) {}

CCodecStream::~CCodecStream() {
  library_.reset();  // clears the functions and releases the libraries
  output_.Clear();
}

void CCodecStream::SetKey(const std::string& key) { key_ = key; }

void CCodecStream::SetOptions(const std::string& extra_text, int32_t compress,
                              int32_t encipher) {
  extra_text_ = extra_text;
  compress_ = compress;
  encipher_ = encipher;
  header_.compress = compress;
  header_.encipher = encipher;
  header_.extra_length = static_cast<uint32_t>(extra_text.size());
}

void CCodecStream::SetDirection(int32_t direction) {
  direction_ = direction;
  // A new direction starts a new output: truncated and rewound, so that the
  // header always lands at offset 0 even when the stream was used before.
  output_.Truncate();
  output_.SetPosition(0);
  if (direction == kEncode) {
    std::string header = header_.Serialize();
    output_.Write(header.data(), header.size());
    output_.Write(extra_text_.data(), extra_text_.size());
  }
}

namespace {

// Releases a library block when it goes out of scope.
template <typename FreeFn>
class Block {
 public:
  explicit Block(FreeFn free) : free_(free) {}
  ~Block() {
    if (data) free_(data);
  }
  void* data = nullptr;
  uint32_t size = 0;

 private:
  FreeFn free_;
};

// Whether a codec call worked is told by its result block alone: an empty
// block (no address or no bytes) is a refusal. The functions' return values
// are not looked at (see codec_api.h).
template <typename FreeFn>
bool Empty(const Block<FreeFn>& block) {
  return block.data == nullptr || block.size == 0;
}

}  // namespace

bool CCodecStream::Process(const void* data, size_t n) {
  if (!library_->IsBound()) return false;
  if (direction_ == kNone) return true;
  // The libraries take 32-bit lengths.
  if (n > kCodecMaxBlock || (n > 0 && !data)) return false;
  uint32_t len = static_cast<uint32_t>(n);
  if (direction_ == kDecode) return Decode(data, len);
  if (direction_ == kEncode) return Encode(data, len);
  return false;
}

bool CCodecStream::Decode(const void* data, uint32_t n) {
  const CodecFunctions& f = library_->Functions();
  if (compress_ && encipher_) {
    Block<BfFreeFn> plain(f.bfFree);
    f.bfDec(key_.c_str(), data, n, &plain.data, &plain.size);
    if (Empty(plain)) return false;
    Block<ZFreeFn> inflated(f.zFree);
    f.zDecompress(plain.data, plain.size, &inflated.data, &inflated.size);
    return !Empty(inflated) && output_.Write(inflated.data, inflated.size);
  }
  if (compress_) {
    Block<ZFreeFn> inflated(f.zFree);
    f.zDecompress(data, n, &inflated.data, &inflated.size);
    return !Empty(inflated) && output_.Write(inflated.data, inflated.size);
  }
  if (encipher_) {
    Block<BfFreeFn> plain(f.bfFree);
    f.bfDec(key_.c_str(), data, n, &plain.data, &plain.size);
    return !Empty(plain) && output_.Write(plain.data, plain.size);
  }
  return output_.Write(data, n);
}

bool CCodecStream::Encode(const void* data, uint32_t n) {
  const CodecFunctions& f = library_->Functions();
  if (compress_) {
    Block<ZFreeFn> packed(f.zFree);
    f.zCompress(data, n, &packed.data, &packed.size);
    if (Empty(packed)) return false;
    if (!encipher_) return output_.Write(packed.data, packed.size);
    Block<BfFreeFn> sealed(f.bfFree);
    f.bfEnc(key_.c_str(), packed.data, packed.size, &sealed.data, &sealed.size);
    return !Empty(sealed) && output_.Write(sealed.data, sealed.size);
  }
  if (encipher_) {
    Block<BfFreeFn> sealed(f.bfFree);
    f.bfEnc(key_.c_str(), data, n, &sealed.data, &sealed.size);
    return !Empty(sealed) && output_.Write(sealed.data, sealed.size);
  }
  return output_.Write(data, n);
}

void CCodecStream::Rewind() { output_.SetPosition(0); }

size_t CCodecStream::Length() const { return output_.GetLength(); }

int64_t CCodecStream::ReadOut(void* out, size_t n) { return output_.Read(out, n); }

void CCodecStream::Truncate() { output_.Truncate(); }
