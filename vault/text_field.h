// Copying texts into the fixed-size, zero-terminated fields of stored records
// without splitting a double-byte character of the ANSI code page.
#ifndef QX_VAULT_TEXT_FIELD_H_
#define QX_VAULT_TEXT_FIELD_H_

#include <cstddef>
#include <string_view>

// True when the byte starts a two-byte character of the ANSI code page:
// IsDBCSLeadByte on Windows; never natively, where texts are Windows-1252.
bool IsAnsiLeadByte(unsigned char byte);

using LeadBytePredicate = bool (*)(unsigned char byte);

// How many bytes of text fit into a field of field_size bytes with its
// terminator: the text up to its first zero byte, cut if need be at the last
// character boundary (as told by is_lead) that leaves room for the terminator.
size_t FittingLength(std::string_view text, size_t field_size,
                     LeadBytePredicate is_lead = IsAnsiLeadByte);

// Zero-fills field[0..field_size) and copies the fitting part of text into it.
void CopyToField(std::string_view text, char* field, size_t field_size,
                 LeadBytePredicate is_lead = IsAnsiLeadByte);

// The text of a field: its bytes up to the first zero, or all of them when a
// damaged record has none.
std::string_view FieldText(const char* field, size_t field_size);

#endif  // QX_VAULT_TEXT_FIELD_H_
