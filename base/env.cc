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
