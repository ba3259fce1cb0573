// Feeds any bytes to the markup label's engine: the first two bytes size the
// control, the rest is its text, parsed and laid out twice (the tag depths
// carry over) on a canvas that measures a fixed-pitch font. Also reads the
// text as a colour value and a link target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ui/markup_color.h"
#include "ui/link_target.h"
#include "ui/markup_canvas.h"
#include "ui/markup_layout.h"
#include "ui/markup_scanner.h"

namespace {

class FixedPitchCanvas : public MarkupCanvas {
 public:
  MarkupFontMetrics SelectRunFont(const MarkupFont& font, ColorRef, ColorRef) override {
    pitch_ = font.weight >= 700 ? 7 : 6;
    MarkupFontMetrics metrics;
    metrics.height = font.height < 0 ? -font.height : font.height;
    metrics.ascent = metrics.height * 3 / 4;
    return metrics;
  }
  int TextWidth(std::string_view text) override { return static_cast<int>(text.size()) * pitch_; }
  void DrawText(int x, int y, std::string_view text) override { drawn_ += text.size() + (x ^ y); }
  void DrawRule(int, int, int, int, ColorRef) override {}

 private:
  int pitch_ = 6;
  size_t drawn_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  int width = data[0] * 2;
  int height = data[1] * 2;
  std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

  MarkupState state;
  MarkupFont font;
  font.height = -12;
  font.face = "MS Shell Dlg";
  FixedPitchCanvas canvas;
  for (int paint = 0; paint < 2; ++paint) {
    for (const MarkupHotSpot& spot : DrawMarkup(text, width, height, 0, 0xFFFFFF, font, &state, &canvas)) {
      if (spot.rect.top > spot.rect.bottom || spot.rect.left > spot.rect.right) abort();
    }
  }
  if (state.boldDepth < 0 || state.italicDepth < 0 || state.pendingRules < 0 || state.ruleWidth < 0) abort();

  CColorSpec colour(text);
  if (colour.GetColor() > 0xFFFFFF) abort();
  std::string name, command_line;
  ApplicationCommandName(text, &name);
  if (BrowserCommandLine("\"browser.exe\" \"%1\"", text, &command_line) &&
      command_line.size() >= kBrowserCommandBuffer)
    abort();
  return 0;
}
