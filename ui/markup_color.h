// CColorSpec turns a colour written in a markup text into a colour value:
// a "r,g,b" triplet, a "#RRGGBB" code or one of 140 colour names.
#ifndef QX_UI_MARKUP_COLOR_H_
#define QX_UI_MARKUP_COLOR_H_

#include <cstdint>
#include <string_view>

// A colour laid out as the Win32 COLORREF: 0x00BBGGRR.
using ColorRef = uint32_t;

constexpr ColorRef MakeColorRef(unsigned red, unsigned green, unsigned blue) {
  return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}

class CColorSpec {
 public:
  // Black unless the text is one of the three forms:
  // - with a comma: decimal red, green and blue, each cut to 8 bits
  //   (a missing second comma leaves blue 0);
  // - else with a "#": exactly "#" and six hexadecimal digits;
  // - else a colour name, without regard to letter case.
  explicit CColorSpec(std::string_view text);

  ColorRef GetColor() const { return m_color; }

  // The colour of a name, or black for a name not in the table.
  static ColorRef ColorOfName(std::string_view name);

  struct NamedColor {
    const char* name;
    ColorRef color;
  };
  // The 140 names in table order (alphabetical), for tests and tools.
  static const NamedColor* Names(size_t* count);

 private:
  ColorRef m_color;
};

#endif  // QX_UI_MARKUP_COLOR_H_
