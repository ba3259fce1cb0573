// The Windows-1252 code page: upper-casing of single bytes (what
// CharUpperBuffA does on that code page) and the byte-to-Unicode table.
#ifndef QX_BASE_CP1252_H_
#define QX_BASE_CP1252_H_

#include <cstdint>

// The upper-case form of one Windows-1252 byte.
unsigned char Cp1252Upper(unsigned char c);

// The Unicode code point of one Windows-1252 byte, or 0 for the five
// positions the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
uint32_t Cp1252ToCodePoint(unsigned char c);

#endif  // QX_BASE_CP1252_H_
