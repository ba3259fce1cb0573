/*
 * Reads a leading signed decimal the way atoi does but clamps at the int range, and formats the
 * stored bit pattern back as a signed number.
 */
#include "update/version_number.h"

#include <cstdint>

uint32_t ParseVersionNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulated as a magnitude that stops just past the int range.
  const int64_t limit = negative ? int64_t{INT32_MAX} + 1 : int64_t{INT32_MAX};
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // For "-2147483649" the magnitude reaches the limit 2147483648 and stops, giving 0x80000000.
    if (value >= limit) {
      value = limit;
      break;
    }
  }
  return static_cast<uint32_t>(negative ? -value : value);
}

std::string FormatVersionNumber(uint32_t version) {
  return std::to_string(static_cast<int32_t>(version));
}
