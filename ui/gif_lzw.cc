#include "ui/gif_lzw.h"

namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kTableSize = 1 << kMaxCodeBits;  // 4096 entries
constexpr int kStackSize = 4096;               // bytes one code may unpack to

// Reads codes least significant bit first, as GIF packs them.
class CodeReader {
 public:
  explicit CodeReader(std::string_view data) : data_(data) {}

  // False when the data holds fewer than `bits` more bits.
  bool Read(int bits, int* code) {
    while (count_ < bits) {
      if (pos_ >= data_.size()) return false;
      buffer_ |= static_cast<uint32_t>(static_cast<uint8_t>(data_[pos_++])) << count_;
      count_ += 8;
    }
    *code = static_cast<int>(buffer_ & ((1u << bits) - 1));
    buffer_ >>= bits;
    count_ -= bits;
    return true;
  }

 private:
  std::string_view data_;
  size_t pos_ = 0;
  uint32_t buffer_ = 0;
  int count_ = 0;
};

}  // namespace

bool DecodeGifLzw(std::string_view data, int min_code_size, size_t count, std::vector<uint8_t>* out) {
  out->clear();
  if (min_code_size < 2 || min_code_size > 8) return false;
  // Damaged data may promise far more pixels than it holds: room grows
  // with what is actually decoded.
  out->reserve(count < data.size() * 2 ? count : data.size() * 2);
  if (count == 0) return true;

  // Entry c is entry prefix[c] followed by the byte suffix[c]; entries below
  // the clear code are the single bytes themselves.
  uint16_t prefix[kTableSize];
  uint8_t suffix[kTableSize];
  uint8_t stack[kStackSize];
  const int clear = 1 << min_code_size;
  const int end = clear + 1;
  for (int c = 0; c < clear; ++c) suffix[c] = static_cast<uint8_t>(c);

  CodeReader reader(data);
  int code_size = min_code_size + 1;
  int next = end + 1;
  int previous = -1;  // none since the last clear
  uint8_t first = 0;  // first byte of the previous entry
  int code;
  while (out->size() < count) {
    if (!reader.Read(code_size, &code)) return false;
    if (code == clear) {
      code_size = min_code_size + 1;
      next = end + 1;
      previous = -1;
      continue;
    }
    if (code == end) return false;  // ended before every pixel was written
    if (previous < 0) {
      if (code > clear) return false;  // only a single byte can follow a clear
      first = static_cast<uint8_t>(code);
      out->push_back(first);
      previous = code;
      continue;
    }
    if (code > next) return false;
    // Unpack the entry backwards onto the stack. The code one past the table
    // is the previous entry followed by its own first byte.
    int sp = 0;
    int walk = code;
    if (code == next) {
      stack[sp++] = first;
      walk = previous;
    }
    while (walk > end) {
      if (sp >= kStackSize) return false;
      stack[sp++] = suffix[walk];
      walk = prefix[walk];
    }
    if (sp >= kStackSize) return false;
    first = suffix[walk];
    stack[sp++] = first;
    while (sp > 0 && out->size() < count) out->push_back(stack[--sp]);
    if (out->size() == count) break;

    if (next >= kTableSize) return false;  // a full table takes no more entries
    prefix[next] = static_cast<uint16_t>(previous);
    suffix[next] = first;
    ++next;
    if (next == (1 << code_size) && code_size < kMaxCodeBits) ++code_size;
    previous = code;
  }
  return true;
}
