/*
 * Helpers that drain a SequentialFile into a std::string. ReadToEnd appends 64 KiB chunks until a
 * read returns nothing. ReadUpTo sizes the string to n, then trims it to what arrived.
 */
#include "base/env.h"

bool ReadToEnd(SequentialFile* file, std::string* out) {
  char buf[65536];
  for (;;) {
    size_t got;
    if (!file->Read(sizeof(buf), buf, &got)) {
      out->clear();
      return false;
    }
    if (got == 0) return true;
    out->append(buf, got);
  }
}

bool ReadUpTo(SequentialFile* file, size_t n, std::string* out) {
  out->assign(n, '\0');
  size_t total = 0;
  while (total < n) {
    size_t got = 0;
    if (!file->Read(n - total, &(*out)[total], &got)) return false;
    if (got == 0) break;
    total += got;
  }
  out->resize(total);
  return true;
}
