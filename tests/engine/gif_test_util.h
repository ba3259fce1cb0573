// Writes small GIF files for the decoder and animation tests: a plain LZW
// encoder and the blocks around it, with every field the tests vary.
#ifndef QX_TESTS_ENGINE_GIF_TEST_UTIL_H_
#define QX_TESTS_ENGINE_GIF_TEST_UTIL_H_

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace giftest {

// Colours as 0xRRGGBB.
using Palette = std::vector<uint32_t>;

struct Frame {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width * height values, top row first
  Palette local;                // empty: the global colour table
  bool interlaced = false;
  bool control = true;          // write a graphic control extension
  int delay_cs = 0;
  int transparent = -1;
  int disposal = 0;             // disposal method, 0 to 7
  int min_code_size = 8;
  std::string codes;            // LZW data to write as it stands, instead of the pixels'
};

inline void PutWord(std::string* out, int v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8 & 0xFF));
}

// LZW codes for `values`, packed least significant bit first. A clear code
// is sent before the table would outgrow its 4096 entries.
inline std::string Lzw(const std::vector<uint8_t>& values, int min_code_size) {
  std::string out;
  uint32_t buffer = 0;
  int count = 0;
  const int clear = 1 << min_code_size, end = clear + 1;
  int size = min_code_size + 1, next = end + 1;
  auto put = [&](int code) {
    buffer |= static_cast<uint32_t>(code) << count;
    count += size;
    while (count >= 8) {
      out.push_back(static_cast<char>(buffer & 0xFF));
      buffer >>= 8;
      count -= 8;
    }
  };
  // child[entry * 256 + value]: the entry that extends `entry` by `value`.
  std::vector<int> child(4096 * 256, -1);
  std::vector<int> used;
  put(clear);
  if (!values.empty()) {
    int run = values[0];
    for (size_t i = 1; i < values.size(); ++i) {
      int key = run * 256 + values[i];
      if (child[key] >= 0) {
        run = child[key];
        continue;
      }
      put(run);
      if (next < 4095) {
        child[key] = next;
        used.push_back(key);
        if (next == (1 << size) && size < 12) ++size;
        ++next;
      } else {
        put(clear);
        for (int k : used) child[k] = -1;
        used.clear();
        size = min_code_size + 1;
        next = end + 1;
      }
      run = values[i];
    }
    put(run);
  }
  put(end);
  if (count > 0) out.push_back(static_cast<char>(buffer & 0xFF));
  return out;
}

// `data` as sub-blocks of up to 255 bytes and the terminator.
inline std::string SubBlocks(const std::string& data) {
  std::string out;
  for (size_t at = 0; at < data.size(); at += 255) {
    size_t n = std::min<size_t>(255, data.size() - at);
    out.push_back(static_cast<char>(n));
    out.append(data, at, n);
  }
  out.push_back('\0');
  return out;
}

// Bits of the smallest table of 2^bits entries that holds the palette.
inline int PaletteBits(const Palette& palette) {
  int bits = 1;
  while ((size_t{1} << bits) < palette.size()) ++bits;
  return bits;
}

inline void PutPalette(std::string* out, const Palette& palette) {
  for (size_t i = 0; i < (size_t{1} << PaletteBits(palette)); ++i) {
    uint32_t c = i < palette.size() ? palette[i] : 0;
    out->push_back(static_cast<char>(c >> 16 & 0xFF));
    out->push_back(static_cast<char>(c >> 8 & 0xFF));
    out->push_back(static_cast<char>(c & 0xFF));
  }
}

// The interlaced row order: rows 0, 8, ..., then 4, 12, ..., 2, 6, ..., 1, 3, ...
inline std::vector<uint8_t> Interlace(const std::vector<uint8_t>& pixels, int width, int height) {
  std::vector<uint8_t> out;
  static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kStart[pass]; y < height; y += kStep[pass])
      out.insert(out.end(), pixels.begin() + y * width, pixels.begin() + (y + 1) * width);
  return out;
}

inline std::string Image(const Frame& f) {
  std::string out;
  if (f.control) {
    out += "\x21\xF9\x04";
    out.push_back(static_cast<char>((f.disposal & 7) << 2 | (f.transparent >= 0 ? 1 : 0)));
    PutWord(&out, f.delay_cs);
    out.push_back(static_cast<char>(f.transparent >= 0 ? f.transparent : 0));
    out.push_back('\0');
  }
  out.push_back(',');
  PutWord(&out, f.left);
  PutWord(&out, f.top);
  PutWord(&out, f.width);
  PutWord(&out, f.height);
  int flags = f.interlaced ? 0x40 : 0;
  if (!f.local.empty()) flags |= 0x80 | (PaletteBits(f.local) - 1);
  out.push_back(static_cast<char>(flags));
  if (!f.local.empty()) PutPalette(&out, f.local);
  out.push_back(static_cast<char>(f.min_code_size));
  if (!f.codes.empty()) {
    out += SubBlocks(f.codes);
  } else {
    out += SubBlocks(Lzw(f.interlaced ? Interlace(f.pixels, f.width, f.height) : f.pixels, f.min_code_size));
  }
  return out;
}

// A whole file: header, screen, global table (none when empty), the frames
// and the trailer.
inline std::string Gif(int width, int height, const Palette& global, const std::vector<Frame>& frames) {
  std::string out = "GIF89a";
  PutWord(&out, width);
  PutWord(&out, height);
  out.push_back(static_cast<char>(global.empty() ? 0 : 0x80 | (PaletteBits(global) - 1)));
  out.push_back('\0');
  out.push_back('\0');
  if (!global.empty()) PutPalette(&out, global);
  for (const Frame& f : frames) out += Image(f);
  out.push_back(';');
  return out;
}

// A frame of one value all over.
inline Frame Solid(int width, int height, uint8_t value, int delay_cs = 0) {
  Frame f;
  f.width = width;
  f.height = height;
  f.pixels.assign(static_cast<size_t>(width) * height, value);
  f.delay_cs = delay_cs;
  return f;
}

}  // namespace giftest

#endif  // QX_TESTS_ENGINE_GIF_TEST_UTIL_H_
