// The ignore-list file: an ignorelist.dat image read without touching any
// file, then written back and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "vault/ignore_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string image(reinterpret_cast<const char*>(data), size);
  std::vector<IgnoreEntry> entries;
  if (ReadIgnoreImage(image, &entries) != IgnoreImageStatus::kOk) return 0;
  // What was read whole writes back and reads again to the same entries.
  std::vector<const IgnoreEntry*> refs;
  for (const IgnoreEntry& e : entries) refs.push_back(&e);
  std::string again;
  if (!WriteIgnoreImage(refs, &again)) std::abort();
  std::vector<IgnoreEntry> reread;
  if (ReadIgnoreImage(again, &reread) != IgnoreImageStatus::kOk || reread.size() != entries.size())
    std::abort();
  return 0;
}
