/*
 * Fits texts into fixed zero-terminated fields: FittingLength counts the bytes that fit,
 * CopyToField zero-fills the field and copies that many, and FieldText reads a field back.
 */
#include "vault/text_field.h"

#include <cstring>

size_t FittingLength(std::string_view text, size_t field_size, LeadBytePredicate is_lead) {
  if (field_size == 0) return 0;
  size_t zero = text.find('\0');
  if (zero != std::string_view::npos) text = text.substr(0, zero);
  size_t room = field_size - 1;
  if (text.size() <= room) return text.size();
  // Walk whole characters so that a cut never leaves half of one behind.
  size_t fit = 0;
  while (fit < text.size()) {
    // A lead byte that is the text's last byte steps by one. Example: field_size 4 leaves room 3;
    // for "ab" followed by a two-byte character, fit reaches 2, then 2 + 2 > 3, so the result is
    // 2.
    size_t step = (is_lead(static_cast<unsigned char>(text[fit])) && fit + 1 < text.size()) ? 2 : 1;
    if (fit + step > room) break;
    fit += step;
  }
  return fit;
}

void CopyToField(std::string_view text, char* field, size_t field_size, LeadBytePredicate is_lead) {
  std::memset(field, 0, field_size);
  size_t n = FittingLength(text, field_size, is_lead);
  if (n) std::memcpy(field, text.data(), n);
}

std::string_view FieldText(const char* field, size_t field_size) {
  const void* zero = std::memchr(field, 0, field_size);
  size_t n = zero ? static_cast<size_t>(static_cast<const char*>(zero) - field) : field_size;
  return std::string_view(field, n);
}
