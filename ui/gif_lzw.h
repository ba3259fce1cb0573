// The variable-width LZW code of GIF image data: clear and end codes, codes
// of minimum size + 1 up to 12 bits, a table of 4096 entries.
#ifndef QX_UI_GIF_LZW_H_
#define QX_UI_GIF_LZW_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Decodes `data` (the image's sub-blocks joined) into exactly `count` pixel
// values. Fails when the data ends or the end code comes before `count`
// pixels, when a code names no entry yet, when the table would need more
// than 4096 entries, or when one code would unpack to more than 4096 bytes.
// `min_code_size` must be 2 to 8, as the format has it.
bool DecodeGifLzw(std::string_view data, int min_code_size, size_t count, std::vector<uint8_t>* out);

#endif  // QX_UI_GIF_LZW_H_
