// FindByte: memchr for the short texts of the database, inlined. The C
// library's memchr is a call per text and, in some runtimes, a byte loop.
#ifndef QX_BASE_FIND_BYTE_H_
#define QX_BASE_FIND_BYTE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

// The first byte c among p[0..n), or null. Reads a machine word at a time
// and never past p + n.
inline const char* FindByte(const char* p, size_t n, char c) {
  typedef uintptr_t Word;
  const Word ones = ~Word{0} / 0xFF;  // 0x01 in every byte
  const Word highs = ones << 7;       // 0x80 in every byte
  const Word pattern = ones * static_cast<unsigned char>(c);
  size_t i = 0;
  for (; i + sizeof(Word) <= n; i += sizeof(Word)) {
    Word w;
    memcpy(&w, p + i, sizeof(w));
    w ^= pattern;  // a zero byte where p has c
    if (((w - ones) & ~w & highs) != 0) break;
  }
  for (; i < n; ++i)
    if (p[i] == c) return p + i;
  return nullptr;
}

#endif  // QX_BASE_FIND_BYTE_H_
