// Any bytes given to the GIF decoder: it must neither crash nor read or write
// out of bounds, and every frame it keeps must be whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ui/gif_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GifImage image = DecodeGif(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const GifFrame& frame : image.frames) {
    if (frame.width <= 0 || frame.height <= 0) abort();
    if (frame.pixels.size() != static_cast<size_t>(frame.Stride()) * frame.height) abort();
    if (frame.palette.size() != (size_t{1} << frame.bits_per_pixel)) abort();
  }
  return 0;
}
