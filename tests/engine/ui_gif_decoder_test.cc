// The GIF decoder: screen and palettes, frame timing and transparency, row
// order, the dispose rule, and damaged or foreign files.
#include "ui/gif_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/engine/gif_test_util.h"
#include "ui/gif_lzw.h"

namespace {

using giftest::Frame;
using giftest::Gif;
using giftest::Solid;

const giftest::Palette kFour = {0xFF0000, 0x00FF00, 0x0000FF, 0xFF00FF};

std::vector<uint8_t> Rows(const GifFrame& f) {
  std::vector<uint8_t> out;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) out.push_back(f.At(x, y));
  return out;
}

// A frame whose pixel values count up, so that every row differs.
Frame Counting(int width, int height) {
  Frame f;
  f.width = width;
  f.height = height;
  for (int i = 0; i < width * height; ++i) f.pixels.push_back(static_cast<uint8_t>(i * 7 % 251));
  return f;
}

TEST(GifDecoder, ReadsScreenPalettesAndPixels) {
  Frame local = Solid(3, 2, 1);
  local.local = {0x102030, 0x405060};
  local.left = 4;
  local.top = 5;
  Frame counting = Counting(5, 3);  // 5 columns: rows padded to 8 bytes
  GifImage image = DecodeGif(Gif(20, 10, kFour, {Solid(2, 2, 3), local, counting}));
  EXPECT_EQ(image.screen_width, 20);
  EXPECT_EQ(image.screen_height, 10);
  ASSERT_EQ(image.frames.size(), 3u);

  const GifFrame& first = image.frames[0];
  EXPECT_EQ(first.bits_per_pixel, 2);
  ASSERT_EQ(first.palette.size(), 4u);
  EXPECT_EQ(first.palette[3].red, 0xFF);
  EXPECT_EQ(first.palette[3].green, 0);
  EXPECT_EQ(first.palette[3].blue, 0xFF);
  EXPECT_EQ(Rows(first), std::vector<uint8_t>(4, 3));

  const GifFrame& second = image.frames[1];
  EXPECT_EQ(second.left, 4);
  EXPECT_EQ(second.top, 5);
  EXPECT_EQ(second.bits_per_pixel, 1);  // the local table stands in for the global one
  ASSERT_EQ(second.palette.size(), 2u);
  EXPECT_EQ(second.palette[1].red, 0x40);
  EXPECT_EQ(second.palette[1].green, 0x50);
  EXPECT_EQ(second.palette[1].blue, 0x60);

  const GifFrame& third = image.frames[2];
  EXPECT_EQ(third.Stride(), 8);
  EXPECT_EQ(third.pixels.size(), 24u);
  EXPECT_EQ(Rows(third), counting.pixels);
  EXPECT_EQ(third.palette, first.palette);
}

TEST(GifDecoder, WithoutAGlobalTableFramesGetTheGreyRamp) {
  GifImage image = DecodeGif(Gif(4, 4, {}, {Solid(4, 4, 200)}));
  ASSERT_EQ(image.frames.size(), 1u);
  const GifFrame& f = image.frames[0];
  EXPECT_EQ(f.bits_per_pixel, 8);
  ASSERT_EQ(f.palette.size(), 256u);
  for (int i : {0, 1, 127, 200, 255}) {
    EXPECT_EQ(f.palette[i].red, i);
    EXPECT_EQ(f.palette[i].green, i);
    EXPECT_EQ(f.palette[i].blue, i);
  }
}

TEST(GifDecoder, InterlacedRowsLandInTheirPlace) {
  // Heights that end in each of the four passes, and ones too short for some.
  for (int height : {1, 2, 3, 5, 8, 9, 13, 16, 17}) {
    SCOPED_TRACE(height);
    Frame f;
    f.width = 3;
    f.height = height;
    for (int y = 0; y < height; ++y) f.pixels.insert(f.pixels.end(), 3, static_cast<uint8_t>(y));
    f.interlaced = true;
    GifImage image = DecodeGif(Gif(3, height, {}, {f}));
    ASSERT_EQ(image.frames.size(), 1u);
    EXPECT_EQ(Rows(image.frames[0]), f.pixels);
  }
}

TEST(GifDecoder, FrameTimingAndTransparencyComeFromTheControlBeforeIt) {
  struct Case {
    const char* what;
    bool control;
    int delay_cs, transparent, disposal;
    int delay_ms, play_ms, expect_transparent;
    bool dispose;
  };
  const Case cases[] = {
      {"delay 0 plays at 10 frames a second", true, 0, -1, 0, 0, 100, -1, false},
      {"hundredths become milliseconds", true, 7, -1, 0, 70, 70, -1, false},
      {"longest delay", true, 65535, -1, 0, 655350, 655350, -1, false},
      {"transparent index", true, 5, 2, 0, 50, 50, 2, false},
      // Any disposal method at all counts as disposing.
      {"do not dispose", true, 5, 2, 1, 50, 50, 2, true},
      {"restore to background", true, 5, 2, 2, 50, 50, 2, true},
      {"restore to previous", true, 5, -1, 3, 50, 50, -1, true},
      {"undefined method", true, 5, -1, 7, 50, 50, -1, true},
      {"no control block", false, 0, -1, 0, 0, 100, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Frame f = Solid(2, 2, 1, c.delay_cs);
    f.control = c.control;
    f.transparent = c.transparent;
    f.disposal = c.disposal;
    GifImage image = DecodeGif(Gif(2, 2, kFour, {f}));
    ASSERT_EQ(image.frames.size(), 1u);
    EXPECT_EQ(image.frames[0].delay_ms, c.delay_ms);
    EXPECT_EQ(image.frames[0].PlayDelayMs(), c.play_ms);
    EXPECT_EQ(image.frames[0].transparent, c.expect_transparent);
    EXPECT_EQ(image.frames[0].dispose, c.dispose);
  }

  // The control block speaks for the next image only; other extensions (a
  // comment, the looping block) are passed over.
  Frame timed = Solid(2, 2, 1, 30);
  timed.transparent = 0;
  Frame plain = Solid(2, 2, 1);
  plain.control = false;
  std::string gif = Gif(2, 2, kFour, {timed, plain});
  std::string extensions = std::string("\x21\xFE\x05hello\x00", 9) +
                           std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x05\x00\x00", 19);
  gif.insert(13 + 12, extensions);  // after the screen and the global table
  GifImage image = DecodeGif(gif);
  ASSERT_EQ(image.frames.size(), 2u);
  EXPECT_EQ(image.frames[0].delay_ms, 300);
  EXPECT_EQ(image.frames[0].transparent, 0);
  EXPECT_EQ(image.frames[1].delay_ms, 0);
  EXPECT_EQ(image.frames[1].transparent, -1);
}

TEST(GifDecoder, ADisposingFrameShowsTheFirstFrameWhereItIsSeeThrough) {
  // The first frame: a 4 by 4 square at (1, 1) whose rows are 0, 1, 2, 0
  // (one pixel see-through).
  Frame first;
  first.left = first.top = 1;
  first.width = first.height = 4;
  first.pixels = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0, 3, 0, 0};
  first.transparent = 3;
  first.disposal = 2;  // the first kept frame itself is never changed
  // A later frame at (0, 0), 3 by 3, see-through (3) but for its centre.
  Frame later;
  later.width = later.height = 3;
  later.pixels = {3, 3, 3, 3, 1, 3, 3, 3, 3};
  later.transparent = 3;

  struct Case {
    const char* what;
    int disposal;
    giftest::Palette local;
    std::vector<uint8_t> expect;
  };
  const Case cases[] = {
      // Outside the first frame (row 0, column 0) stays see-through.
      {"disposing, shared palette", 2, {}, {3, 3, 3, 3, 1, 0, 3, 1, 1}},
      {"no disposal given", 0, {}, {3, 3, 3, 3, 1, 3, 3, 3, 3}},
      // With a palette of its own, the first frame's colours are looked up in
      // it: red (0) is entry 2 there, green (1) entry 0.
      {"disposing, own palette", 2, {0x00FF00, 0x000000, 0xFF0000, 0xFF00FF}, {3, 3, 3, 3, 1, 2, 3, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Frame f = later;
    f.disposal = c.disposal;
    f.local = c.local;
    GifImage image = DecodeGif(Gif(6, 6, kFour, {first, f}));
    ASSERT_EQ(image.frames.size(), 2u);
    EXPECT_EQ(Rows(image.frames[0]), first.pixels);
    EXPECT_EQ(Rows(image.frames[1]), c.expect);
  }

  // When the first frame in the file is dropped, the next one is the first
  // kept frame and is left as it is.
  Frame broken = first;
  broken.min_code_size = 12;
  Frame disposing = later;
  disposing.disposal = 2;
  GifImage image = DecodeGif(Gif(6, 6, kFour, {broken, disposing, disposing}));
  ASSERT_EQ(image.frames.size(), 2u);
  EXPECT_EQ(Rows(image.frames[0]), later.pixels);
  EXPECT_EQ(Rows(image.frames[1]), later.pixels);  // see-through where the first is
}

TEST(GifDecoder, DamagedAndForeignFilesKeepWhatDecoded) {
  const std::string good = Gif(8, 8, kFour, {Counting(8, 8), Solid(8, 8, 2, 5), Solid(8, 8, 1)});
  const size_t header = 13 + 12;  // screen descriptor and a 4-entry table
  const size_t first_end = good.find(Gif(8, 8, kFour, {Solid(8, 8, 2, 5)}).substr(header, 8), header);
  ASSERT_NE(first_end, std::string::npos);
  struct Case {
    const char* what;
    std::string data;
    size_t frames;
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"just the signature", "GI", 0},
      {"not starting with GI", "XIF89a" + good.substr(6), 0},
      {"a PNG", std::string("\x89PNG\r\n\x1a\n", 8) + good.substr(8), 0},
      {"only the first two letters are checked", "GIXXXX" + good.substr(6), 3},
      {"cut in the screen descriptor", good.substr(0, 9), 0},
      {"cut in the global table", good.substr(0, 20), 0},
      {"cut in the first image", good.substr(0, header + 30), 0},
      {"cut after the first image", good.substr(0, first_end), 1},
      {"cut in the last image's data", good.substr(0, good.size() - 4), 2},
      {"no trailer", good.substr(0, good.size() - 1), 3},
      {"an unknown block ends the file", good.substr(0, first_end) + "\x99" + good.substr(first_end), 1},
      {"whole", good, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GifImage image = DecodeGif(c.data);
    EXPECT_EQ(image.frames.size(), c.frames);
    if (!image.frames.empty()) {
      EXPECT_EQ(Rows(image.frames[0]), Counting(8, 8).pixels);
    }
  }
}

TEST(GifDecoder, FramesThatCannotBeDecodedAreDropped) {
  Frame good = Solid(4, 4, 1);
  Frame empty = Solid(0, 4, 1);
  Frame huge = Solid(1, 1, 1);
  huge.width = huge.height = 60000;  // far too many pixels for the little data
  Frame bad_size = Solid(4, 4, 1);
  bad_size.min_code_size = 9;
  // Hand-made codes of 3 bits (minimum size 2): clear 4, end 5, table from 6.
  auto coded = [](std::vector<int> codes) {
    Frame f = Solid(4, 1, 1);
    f.min_code_size = 2;
    uint32_t buffer = 0;
    int count = 0;
    for (int code : codes) {
      buffer |= static_cast<uint32_t>(code) << count;
      count += 3;
      for (; count >= 8; count -= 8, buffer >>= 8) f.codes.push_back(static_cast<char>(buffer & 0xFF));
    }
    if (count) f.codes.push_back(static_cast<char>(buffer));
    return f;
  };
  struct Case {
    const char* what;
    Frame frame;
  };
  const Case cases[] = {
      {"no pixels", empty},
      {"too large", huge},
      {"code size above 8", bad_size},
      {"end code before the last pixel", coded({4, 1, 1, 5})},
      {"a code past the table", coded({4, 1, 7, 5})},
      {"a table code right after a clear", coded({4, 6, 5})},
      {"data ends after a clear", coded({4})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GifImage image = DecodeGif(Gif(4, 4, kFour, {good, c.frame, good}));
    ASSERT_EQ(image.frames.size(), 2u);
    EXPECT_EQ(Rows(image.frames[1]), good.pixels);
  }
  // The same hand-made codes decode when they are sound.
  ASSERT_EQ(DecodeGif(Gif(4, 1, kFour, {coded({4, 1, 1, 6, 5})})).frames.size(), 1u);
  EXPECT_EQ(Rows(DecodeGif(Gif(4, 1, kFour, {coded({4, 1, 1, 6, 5})})).frames[0]), std::vector<uint8_t>(4, 1));
}

TEST(GifLzw, LimitsOfTheTableAndTheStack) {
  // Noise fills the table many times over: the encoder clears it in time.
  std::mt19937 random(11);
  std::vector<uint8_t> noise(200000);
  for (uint8_t& v : noise) v = static_cast<uint8_t>(random());
  std::vector<uint8_t> out;
  ASSERT_TRUE(DecodeGifLzw(giftest::Lzw(noise, 8), 8, noise.size(), &out));
  EXPECT_EQ(out, noise);

  // One value repeated makes the longest entries: with the smallest minimum
  // size the last entries unpack to some 4000 bytes, within the stack.
  std::vector<uint8_t> run(4000 * 4000 / 2, 1);
  ASSERT_TRUE(DecodeGifLzw(giftest::Lzw(run, 2), 2, run.size(), &out));
  EXPECT_EQ(out, run);
  // Minimum sizes outside 2 to 8 are not GIF's.
  for (int size : {0, 1, 9, 12}) EXPECT_FALSE(DecodeGifLzw(giftest::Lzw({1, 1}, 2), size, 2, &out)) << size;

  // Without the clear, a full table cannot take the entry the next code
  // needs: the data is refused rather than read with a table out of step.
  std::string codes;
  {
    uint32_t buffer = 0;
    int count = 0, size = 9;
    auto put = [&](int code) {
      buffer |= static_cast<uint32_t>(code) << count;
      count += size;
      while (count >= 8) {
        codes.push_back(static_cast<char>(buffer & 0xFF));
        buffer >>= 8;
        count -= 8;
      }
    };
    // Single values only: every code after the first adds an entry.
    int next = 258;
    put(256);
    put(0);
    for (int i = 0; i < 4000; ++i) {
      put(0);
      ++next;
      if (next == (1 << size) && size < 12) ++size;
    }
    put(257);
    if (count) codes.push_back(static_cast<char>(buffer));
  }
  EXPECT_TRUE(DecodeGifLzw(codes, 8, 3840, &out));  // every pixel comes before the table is full
  EXPECT_FALSE(DecodeGifLzw(codes, 8, 3841, &out));
}

}  // namespace
