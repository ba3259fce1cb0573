/*
 * Reads a colour as markup writes it and turns it into a ColorRef. CColorSpec chooses the form by
 * the characters present: any comma makes it a decimal red,green,blue triplet; otherwise any '#'
 * makes it a "#RRGGBB" code; otherwise it is looked up by name in the web colour table, ignoring
 * ASCII letter case. Every unreadable form ends as 0, the same value black has. Names hands out
 * that same table, so a list of names shown elsewhere matches what the lookup accepts.
 */
#include "ui/markup_color.h"

#include <cstddef>
#include <string>

#include "base/ascii_case.h"

namespace {

// A colour as web pages write it, 0xRRGGBB.
constexpr ColorRef Web(uint32_t rgb) { return MakeColorRef(rgb >> 16, rgb >> 8, rgb); }

// The named colours of web pages, in alphabetical order, as the program has
// always drawn them: BlanchedAlmond, Gray and YellowGreen differ a little
// from the published values, and texts written for it expect them so.
const CColorSpec::NamedColor kNames[] = {
    {"AliceBlue", Web(0xF0F8FF)},
    {"AntiqueWhite", Web(0xFAEBD7)},
    {"Aqua", Web(0x00FFFF)},
    {"Aquamarine", Web(0x7FFFD4)},
    {"Azure", Web(0xF0FFFF)},
    {"Beige", Web(0xF5F5DC)},
    {"Bisque", Web(0xFFE4C4)},
    {"Black", Web(0x000000)},
    {"BlanchedAlmond", Web(0xFFFFCD)},
    {"Blue", Web(0x0000FF)},
    {"BlueViolet", Web(0x8A2BE2)},
    {"Brown", Web(0xA52A2A)},
    {"Burlywood", Web(0xDEB887)},
    {"CadetBlue", Web(0x5F9EA0)},
    {"Chartreuse", Web(0x7FFF00)},
    {"Chocolate", Web(0xD2691E)},
    {"Coral", Web(0xFF7F50)},
    {"CornflowerBlue", Web(0x6495ED)},
    {"Cornsilk", Web(0xFFF8DC)},
    {"Crimson", Web(0xDC143C)},
    {"Cyan", Web(0x00FFFF)},
    {"DarkBlue", Web(0x00008B)},
    {"DarkCyan", Web(0x008B8B)},
    {"DarkGoldenRod", Web(0xB8860B)},
    {"DarkGray", Web(0xA9A9A9)},
    {"DarkGreen", Web(0x006400)},
    {"DarkKhaki", Web(0xBDB76B)},
    {"DarkMagenta", Web(0x8B008B)},
    {"DarkOliveGreen", Web(0x556B2F)},
    {"DarkOrange", Web(0xFF8C00)},
    {"DarkOrchid", Web(0x9932CC)},
    {"DarkRed", Web(0x8B0000)},
    {"DarkSalmon", Web(0xE9967A)},
    {"DarkSeaGreen", Web(0x8FBC8F)},
    {"DarkSlateBlue", Web(0x483D8B)},
    {"DarkSlateGray", Web(0x2F4F4F)},
    {"DarkTurquoise", Web(0x00CED1)},
    {"DarkViolet", Web(0x9400D3)},
    {"DeepPink", Web(0xFF1493)},
    {"DeepSkyBlue", Web(0x00BFFF)},
    {"DimGray", Web(0x696969)},
    {"DodgerBlue", Web(0x1E90FF)},
    {"FireBrick", Web(0xB22222)},
    {"FloralWhite", Web(0xFFFAF0)},
    {"ForestGreen", Web(0x228B22)},
    {"Fuchsia", Web(0xFF00FF)},
    {"Gainsboro", Web(0xDCDCDC)},
    {"GhostWhite", Web(0xF8F8FF)},
    {"Gold", Web(0xFFD700)},
    {"GoldenRod", Web(0xDAA520)},
    {"Gray", Web(0x7F7F7F)},
    {"Green", Web(0x008000)},
    {"GreenYellow", Web(0xADFF2F)},
    {"HoneyDew", Web(0xF0FFF0)},
    {"HotPink", Web(0xFF69B4)},
    {"IndianRed", Web(0xCD5C5C)},
    {"Indigo", Web(0x4B0082)},
    {"Ivory", Web(0xFFFFF0)},
    {"Khaki", Web(0xF0E68C)},
    {"Lavender", Web(0xE6E6FA)},
    {"LavenderBlush", Web(0xFFF0F5)},
    {"Lawngreen", Web(0x7CFC00)},
    {"LemonChiffon", Web(0xFFFACD)},
    {"LightBlue", Web(0xADD8E6)},
    {"LightCoral", Web(0xF08080)},
    {"LightCyan", Web(0xE0FFFF)},
    {"LightGoldenRodYellow", Web(0xFAFAD2)},
    {"LightGreen", Web(0x90EE90)},
    {"LightGrey", Web(0xD3D3D3)},
    {"LightPink", Web(0xFFB6C1)},
    {"LightSalmon", Web(0xFFA07A)},
    {"LightSeaGreen", Web(0x20B2AA)},
    {"LightSkyBlue", Web(0x87CEFA)},
    {"LightSlateGray", Web(0x778899)},
    {"LightSteelBlue", Web(0xB0C4DE)},
    {"LightYellow", Web(0xFFFFE0)},
    {"Lime", Web(0x00FF00)},
    {"LimeGreen", Web(0x32CD32)},
    {"Linen", Web(0xFAF0E6)},
    {"Magenta", Web(0xFF00FF)},
    {"Maroon", Web(0x800000)},
    {"MediumAquamarine", Web(0x66CDAA)},
    {"MediumBlue", Web(0x0000CD)},
    {"MediumOrchid", Web(0xBA55D3)},
    {"MediumPurple", Web(0x9370DB)},
    {"MediumSeaGreen", Web(0x3CB371)},
    {"MediumSlateBlue", Web(0x7B68EE)},
    {"MediumSpringGreen", Web(0x00FA9A)},
    {"MediumTurquoise", Web(0x48D1CC)},
    {"MediumVioletRed", Web(0xC71585)},
    {"MidnightBlue", Web(0x191970)},
    {"MintCream", Web(0xF5FFFA)},
    {"MistyRose", Web(0xFFE4E1)},
    {"Moccasin", Web(0xFFE4B5)},
    {"NavajoWhite", Web(0xFFDEAD)},
    {"Navy", Web(0x000080)},
    {"OldLace", Web(0xFDF5E6)},
    {"Olive", Web(0x808000)},
    {"OliveDrab", Web(0x6B8E23)},
    {"Orange", Web(0xFFA500)},
    {"OrangeRed", Web(0xFF4500)},
    {"Orchid", Web(0xDA70D6)},
    {"PaleGoldenRod", Web(0xEEE8AA)},
    {"PaleGreen", Web(0x98FB98)},
    {"PaleTurquoise", Web(0xAFEEEE)},
    {"PaleVioletRed", Web(0xDB7093)},
    {"PapayaWhip", Web(0xFFEFD5)},
    {"PeachPuff", Web(0xFFDAB9)},
    {"Peru", Web(0xCD853F)},
    {"Pink", Web(0xFFC0CB)},
    {"Plum", Web(0xDDA0DD)},
    {"PowderBlue", Web(0xB0E0E6)},
    {"Purple", Web(0x800080)},
    {"Red", Web(0xFF0000)},
    {"RosyBrown", Web(0xBC8F8F)},
    {"RoyalBlue", Web(0x4169E1)},
    {"SaddleBrown", Web(0x8B4513)},
    {"Salmon", Web(0xFA8072)},
    {"SandyBrown", Web(0xF4A460)},
    {"SeaGreen", Web(0x2E8B57)},
    {"SeaShell", Web(0xFFF5EE)},
    {"Sienna", Web(0xA0522D)},
    {"Silver", Web(0xC0C0C0)},
    {"SkyBlue", Web(0x87CEEB)},
    {"SlateBlue", Web(0x6A5ACD)},
    {"SlateGray", Web(0x708090)},
    {"Snow", Web(0xFFFAFA)},
    {"SpringGreen", Web(0x00FF7F)},
    {"SteelBlue", Web(0x4682B4)},
    {"Tan", Web(0xD2B48C)},
    {"Teal", Web(0x008080)},
    {"Thistle", Web(0xD8BFD8)},
    {"Tomato", Web(0xFF6347)},
    {"Turquoise", Web(0x40E0D0)},
    {"Violet", Web(0xEE82EE)},
    {"Wheat", Web(0xF5DEB3)},
    {"White", Web(0xFFFFFF)},
    {"WhiteSmoke", Web(0xF5F5F5)},
    {"Yellow", Web(0xFFFF00)},
    {"YellowGreen", Web(0x8BCD32)},
};

// The decimal number at the start of text (blanks and a sign allowed), cut
// to its low 8 bits; no digits give 0. Kept modulo 256 while reading, so
// that no length of digits can overflow.
unsigned LowByteOfNumber(std::string_view text) {
  // Blanks and tabs before the number are skipped. Any other character, a '#' included, ends the
  // number at once, so such text reads as 0.
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  // Only one sign is taken: "--5" stops at the second '-' and gives 0.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  unsigned value = 0;
  // Masking after each digit keeps the low byte the full number would have, e.g. "300" goes 3, 30,
  // then 300 & 0xFF = 44.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = (value * 10 + (text[i] - '0')) & 0xFF;
  // A negative number becomes its two's-complement low byte: "-1" gives 255, and "-0" gives 0.
  return negative ? (0x100 - value) & 0xFF : value;
}

// The value of one hexadecimal digit in either letter case, or -1 for any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#RRGGBB" exactly; black for anything else.
ColorRef ColorOfHexCode(std::string_view text) {
  // The '#' must be the first of exactly seven characters, so " #FF0000" with a leading blank is
  // black.
  if (text.size() != 7 || text[0] != '#') return 0;
  unsigned parts[3];
  for (int p = 0; p < 3; ++p) {
    // Pair p covers characters 1+2p and 2+2p: red is read from 1 and 2, green from 3 and 4, blue
    // from 5 and 6.
    int high = HexDigit(text[1 + 2 * p]);
    int low = HexDigit(text[2 + 2 * p]);
    // One bad digit anywhere makes the whole colour black rather than keeping the parts that did
    // read.
    if (high < 0 || low < 0) return 0;
    parts[p] = static_cast<unsigned>(high * 16 + low);
  }
  return MakeColorRef(parts[0], parts[1], parts[2]);
}

ColorRef ColorOfTriplet(std::string_view text) {
  // This is only called when the text holds a comma, so first is a real position; when there is no
  // second comma, second is npos.
  size_t first = text.find(',');
  size_t second = text.find(',', first + 1);
  unsigned red = LowByteOfNumber(text);
  // Each part is read from just after its comma: leading blanks and a sign are allowed, and
  // reading stops at the next non-digit, e.g. "255, 128" gives red 255 and green 128.
  unsigned green = LowByteOfNumber(text.substr(first + 1));
  // With only two numbers, as in "255,128", blue is 0; a fourth part and any after it are ignored.
  unsigned blue = second == std::string_view::npos ? 0 : LowByteOfNumber(text.substr(second + 1));
  return MakeColorRef(red, green, blue);
}

}  // namespace

// The order of the tests decides mixed text: "#FF,00" holds a comma and is read as a triplet, not
// as a hex code.
CColorSpec::CColorSpec(std::string_view text) : m_color(0) {
  if (text.find(',') != std::string_view::npos) m_color = ColorOfTriplet(text);
  else if (text.find('#') != std::string_view::npos) m_color = ColorOfHexCode(text);
  else m_color = ColorOfName(text);
}

ColorRef CColorSpec::ColorOfName(std::string_view name) {
  // A linear scan comparing whole names without regard to ASCII letter case: "darkblue" matches
  // "DarkBlue", but "Dark Blue" and an empty text match nothing.
  for (const NamedColor& row : kNames)
    if (EqualsAsciiNoCase(row.name, name)) return row.color;
  // 0 is also black, so a caller cannot tell "Black" from an unknown name by the result alone.
  return 0;
}

const CColorSpec::NamedColor* CColorSpec::Names(size_t* count) {
  *count = sizeof kNames / sizeof kNames[0];
  return kNames;
}
