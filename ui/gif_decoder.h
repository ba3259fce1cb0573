// DecodeGif turns a GIF87a/GIF89a file into the frames the animation control
// plays: each an 8-bit image with its own palette, placed on the logical screen.
#ifndef QX_UI_GIF_DECODER_H_
#define QX_UI_GIF_DECODER_H_

#include <cstdint>
#include <string_view>
#include <vector>

// One palette entry, laid out as a DIB colour table entry.
struct GifColour {
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
  uint8_t reserved = 0;

  bool operator==(const GifColour& o) const { return blue == o.blue && green == o.green && red == o.red; }
};

struct GifFrame {
  int width = 0;
  int height = 0;
  int bits_per_pixel = 8;          // 1 to 8: the palette has 2^bits entries
  std::vector<GifColour> palette;
  std::vector<uint8_t> pixels;     // top-down, one byte a pixel, rows of Stride() bytes
  int left = 0;                    // position on the logical screen
  int top = 0;
  int transparent = -1;            // palette index of see-through pixels, -1 for none
  int delay_ms = 0;                // as the file gives it; see PlayDelayMs
  bool dispose = false;            // the file asks for the area to be cleared after it

  // Rows are padded to 4 bytes, as a DIB's are.
  int Stride() const { return (width + 3) & ~3; }
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * Stride() + x]; }
  // How long the frame stays: its delay, or 100 ms when the file gives 0.
  int PlayDelayMs() const { return delay_ms > 0 ? delay_ms : 100; }
};

struct GifImage {
  int screen_width = 0;
  int screen_height = 0;
  std::vector<GifFrame> frames;  // the frames that decoded, in file order
};

// A frame larger than this many pixels is dropped, and frames stop being
// added once their images hold this many bytes in all, so that a small
// damaged file cannot ask for gigabytes.
constexpr size_t kGifMaxFramePixels = 4096 * 4096;
constexpr size_t kGifMaxImageBytes = 64u << 20;

// Decodes a whole file held in memory. A file that does not start with "GI"
// gives no frames; a frame whose data is damaged or cut short is dropped and
// the frames before it are kept. A frame with the dispose flag (other than the
// first kept frame) shows the first frame where its own pixels are see-through.
GifImage DecodeGif(std::string_view data);

#endif  // QX_UI_GIF_DECODER_H_
