// The codec libraries' decode: inflate, decipher, and the codec stream that
// runs both as the database load does. The first byte picks which.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "db/codec/codec_api.h"
#include "db/codec_keys.h"
#include "db/codec_stream.h"

namespace {

// A result is whole and ours to free, or an empty block.
template <typename FreeFn>
void CheckAndFree(void* block, uint32_t size, FreeFn free_block) {
  if (block == nullptr) {
    if (size != 0) std::abort();
    return;
  }
  volatile uint8_t sum = 0;
  for (uint32_t i = 0; i < size; ++i) sum = sum + static_cast<const uint8_t*>(block)[i];
  free_block(block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0] % 3;
  const uint8_t* in = data + 1;
  const uint32_t n = static_cast<uint32_t>(size - 1);
  void* out = nullptr;
  uint32_t out_len = 0;
  switch (mode) {
    case 0:
      zDecompress(in, n, &out, &out_len);
      CheckAndFree(out, out_len, zFree);
      break;
    case 1:
      bfDec(kDatabaseKey, in, n, &out, &out_len);
      CheckAndFree(out, out_len, bfFree);
      break;
    default: {
      CCodecStream stream;
      stream.SetKey(kDatabaseKey);
      stream.SetOptions("", 1, 1);
      stream.SetDirection(CCodecStream::kDecode);
      stream.Process(in, n);
      std::string back(stream.Length(), '\0');
      stream.Rewind();
      if (!back.empty()) stream.ReadOut(&back[0], back.size());
      break;
    }
  }
  return 0;
}
