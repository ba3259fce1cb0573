#include "ui/gif_decoder.h"

#include <algorithm>
#include <string>

#include "ui/gif_lzw.h"

namespace {

// Bounds-checked reads from the file; every read fails once past the end.
class ByteReader {
 public:
  explicit ByteReader(std::string_view data) : data_(data) {}

  bool AtEnd() const { return pos_ >= data_.size(); }
  bool Byte(uint8_t* b) {
    if (AtEnd()) return false;
    *b = static_cast<uint8_t>(data_[pos_++]);
    return true;
  }
  // A little-endian 16-bit number.
  bool Word(int* w) {
    uint8_t lo, hi;
    if (!Byte(&lo) || !Byte(&hi)) return false;
    *w = lo | hi << 8;
    return true;
  }
  // Up to n bytes; false when fewer were left.
  bool Bytes(size_t n, std::string_view* out) {
    size_t left = data_.size() - pos_;
    *out = data_.substr(pos_, n < left ? n : left);
    pos_ += out->size();
    return out->size() == n;
  }

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

bool ReadPalette(ByteReader* in, int bits, std::vector<GifColour>* palette) {
  std::string_view rgb;
  size_t entries = size_t{1} << bits;
  if (!in->Bytes(entries * 3, &rgb)) return false;
  palette->assign(entries, GifColour());
  for (size_t i = 0; i < entries; ++i) {
    (*palette)[i].red = static_cast<uint8_t>(rgb[i * 3]);
    (*palette)[i].green = static_cast<uint8_t>(rgb[i * 3 + 1]);
    (*palette)[i].blue = static_cast<uint8_t>(rgb[i * 3 + 2]);
  }
  return true;
}

// Stands in for a missing global colour table: entry i is grey level i.
std::vector<GifColour> GreyRamp() {
  std::vector<GifColour> ramp(256);
  for (int i = 0; i < 256; ++i) {
    uint8_t v = static_cast<uint8_t>(i);
    ramp[i].red = ramp[i].green = ramp[i].blue = v;
  }
  return ramp;
}

// Reads data sub-blocks up to their zero-length terminator, appending their
// contents to *out when it is given. False when the file ends first.
bool ReadSubBlocks(ByteReader* in, std::string* out) {
  for (;;) {
    uint8_t size;
    if (!in->Byte(&size)) return false;
    if (size == 0) return true;
    std::string_view block;
    bool whole = in->Bytes(size, &block);
    if (out) out->append(block);
    if (!whole) return false;
  }
}

// What a graphic control extension says about the image after it.
struct FrameControl {
  int transparent = -1;
  int delay_ms = 0;
  bool dispose = false;
};

FrameControl ReadGraphicControl(std::string_view block) {
  FrameControl control;
  if (block.size() < 4) return control;
  uint8_t flags = static_cast<uint8_t>(block[0]);
  control.dispose = (flags >> 2 & 7) != 0;
  control.delay_ms = (static_cast<uint8_t>(block[1]) | static_cast<uint8_t>(block[2]) << 8) * 10;
  if (flags & 1) control.transparent = static_cast<uint8_t>(block[3]);
  return control;
}

// The image row that the n-th row of the data fills: in order, or for an
// interlaced image every 8th row from 0, every 8th from 4, every 4th from 2,
// then every 2nd from 1.
std::vector<int> RowOrder(int height, bool interlaced) {
  std::vector<int> rows;
  rows.reserve(height);
  if (!interlaced) {
    for (int y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  static const int kStart[] = {0, 4, 2, 1};
  static const int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
  return rows;
}

// The entry of `palette` closest in colour to `colour` (the first exact one).
int NearestEntry(const std::vector<GifColour>& palette, GifColour colour) {
  int best = 0;
  long best_distance = -1;
  for (size_t i = 0; i < palette.size(); ++i) {
    long dr = palette[i].red - colour.red, dg = palette[i].green - colour.green, db = palette[i].blue - colour.blue;
    long distance = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || distance < best_distance) {
      best = static_cast<int>(i);
      best_distance = distance;
      if (distance == 0) break;
    }
  }
  return best;
}

// Gives the see-through pixels of `frame` the first frame's pixels at the
// same place on the logical screen. The first frame's index is carried over
// as its colour in the frame's own palette, which may differ from its own.
void ShowFirstFrameThrough(const GifFrame& first, GifFrame* frame) {
  if (frame->transparent < 0) return;
  uint8_t map[256];
  bool same_palette = first.palette == frame->palette;
  for (int i = 0; i < 256; ++i) {
    GifColour colour = i < static_cast<int>(first.palette.size()) ? first.palette[i] : GifColour();
    map[i] = static_cast<uint8_t>(same_palette ? i : NearestEntry(frame->palette, colour));
  }
  for (int y = 0; y < frame->height; ++y) {
    int fy = frame->top + y - first.top;
    if (fy < 0 || fy >= first.height) continue;
    uint8_t* row = &frame->pixels[static_cast<size_t>(y) * frame->Stride()];
    for (int x = 0; x < frame->width; ++x) {
      int fx = frame->left + x - first.left;
      if (row[x] == frame->transparent && fx >= 0 && fx < first.width) row[x] = map[first.At(fx, fy)];
    }
  }
}

}  // namespace

GifImage DecodeGif(std::string_view data) {
  GifImage image;
  if (data.size() < 2 || data[0] != 'G' || data[1] != 'I') return image;

  ByteReader in(data);
  std::string_view signature;
  uint8_t screen_flags, background, aspect;
  if (!in.Bytes(6, &signature) || !in.Word(&image.screen_width) || !in.Word(&image.screen_height) ||
      !in.Byte(&screen_flags) || !in.Byte(&background) || !in.Byte(&aspect))
    return image;
  std::vector<GifColour> global_palette;
  int global_bits = 8;
  if (screen_flags & 0x80) {
    global_bits = (screen_flags & 7) + 1;
    if (!ReadPalette(&in, global_bits, &global_palette)) return image;
  } else {
    global_palette = GreyRamp();
  }

  FrameControl control;  // applies to the next image only
  size_t image_bytes = 0;
  uint8_t introducer;
  while (in.Byte(&introducer) && introducer != ';') {
    if (introducer == '!') {
      uint8_t label;
      if (!in.Byte(&label)) break;
      if (label == 0xF9) {
        // Every other extension, the looping one included, is passed over.
        std::string block;
        if (!ReadSubBlocks(&in, &block)) break;
        control = ReadGraphicControl(block);
      } else if (!ReadSubBlocks(&in, nullptr)) {
        break;
      }
      continue;
    }
    if (introducer != ',') break;  // not a block this format knows

    GifFrame frame;
    uint8_t flags;
    if (!in.Word(&frame.left) || !in.Word(&frame.top) || !in.Word(&frame.width) || !in.Word(&frame.height) ||
        !in.Byte(&flags))
      break;
    frame.transparent = control.transparent;
    frame.delay_ms = control.delay_ms;
    frame.dispose = control.dispose;
    control = FrameControl();
    if (flags & 0x80) {
      frame.bits_per_pixel = (flags & 7) + 1;
      if (!ReadPalette(&in, frame.bits_per_pixel, &frame.palette)) break;
    } else {
      frame.bits_per_pixel = global_bits;
      frame.palette = global_palette;
    }
    uint8_t min_code_size;
    std::string codes;
    if (!in.Byte(&min_code_size)) break;
    bool complete = ReadSubBlocks(&in, &codes);

    size_t pixel_count = static_cast<size_t>(frame.width) * frame.height;
    size_t frame_bytes = static_cast<size_t>(frame.Stride()) * frame.height;
    bool fits = pixel_count > 0 && pixel_count <= kGifMaxFramePixels;
    if (fits && image_bytes + frame_bytes > kGifMaxImageBytes) break;
    std::vector<uint8_t> values;
    if (fits && DecodeGifLzw(codes, min_code_size, pixel_count, &values)) {
      frame.pixels.assign(frame_bytes, 0);
      std::vector<int> rows = RowOrder(frame.height, (flags & 0x40) != 0);
      for (int n = 0; n < frame.height; ++n)
        std::copy_n(&values[static_cast<size_t>(n) * frame.width], frame.width,
                    &frame.pixels[static_cast<size_t>(rows[n]) * frame.Stride()]);
      if (frame.dispose && !image.frames.empty()) ShowFirstFrameThrough(image.frames.front(), &frame);
      image_bytes += frame_bytes;
      image.frames.push_back(std::move(frame));
    }
    if (!complete) break;
  }
  return image;
}
