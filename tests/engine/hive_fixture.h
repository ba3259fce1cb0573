// Registry hive files that the tests write themselves: an empty hive laid out
// byte by byte (libhivex cannot make one), then keys and values added through
// libhivex's write calls, and transaction logs for them. Native only.
#ifndef QX_TESTS_ENGINE_HIVE_FIXTURE_H_
#define QX_TESTS_ENGINE_HIVE_FIXTURE_H_

#include <hivex.h>

#include "scan/hive_log.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace hivetest {

inline void Put32(std::string* image, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*image)[at + i] = static_cast<char>(v >> (8 * i));
}
inline void Put16(std::string* image, size_t at, uint16_t v) {
  (*image)[at] = static_cast<char>(v);
  (*image)[at + 1] = static_cast<char>(v >> 8);
}

// The header's checksum: the XOR of its first 127 words, after a change.
inline void SetHeaderChecksum(std::string* image) {
  uint32_t sum = 0;
  for (size_t i = 0; i < 0x1FC; i += 4) {
    uint32_t word;
    memcpy(&word, &(*image)[i], 4);
    sum ^= word;
  }
  Put32(image, 0x1FC, sum);
}

// The smallest sound hive: the 4 KiB header, then one 4 KiB bin holding the
// root key, its security cell and one free cell for the rest.
inline std::string EmptyHiveImage() {
  std::string image(0x2000, '\0');
  memcpy(&image[0], "regf", 4);
  Put32(&image, 0x04, 1);       // sequence numbers, equal: written out cleanly
  Put32(&image, 0x08, 1);
  Put32(&image, 0x14, 1);       // version 1.3
  Put32(&image, 0x18, 3);
  Put32(&image, 0x20, 1);       // a direct-memory file
  Put32(&image, 0x24, 0x20);    // the root key, from the first bin
  Put32(&image, 0x28, 0x1000);  // bytes of bins
  Put32(&image, 0x2C, 1);
  memcpy(&image[0x1000], "hbin", 4);
  Put32(&image, 0x1008, 0x1000);

  const size_t nk = 0x1020, sk = 0x1078, free_cell = 0x10A0;
  Put32(&image, nk, static_cast<uint32_t>(-0x58));  // used cells have negative sizes
  memcpy(&image[nk + 4], "nk", 2);
  Put16(&image, nk + 6, 0x2C);  // the hive's entry, not to be deleted, Latin-1 name
  Put32(&image, nk + 0x20, 0xFFFFFFFF);  // no sub-key lists
  Put32(&image, nk + 0x24, 0xFFFFFFFF);
  Put32(&image, nk + 0x2C, 0xFFFFFFFF);  // no value list
  Put32(&image, nk + 0x30, sk - 0x1000);
  Put32(&image, nk + 0x34, 0xFFFFFFFF);  // no class name
  Put16(&image, nk + 0x4C, 4);
  memcpy(&image[nk + 0x50], "ROOT", 4);

  Put32(&image, sk, static_cast<uint32_t>(-0x28));
  memcpy(&image[sk + 4], "sk", 2);
  Put32(&image, sk + 8, sk - 0x1000);  // the only one: its own neighbour both ways
  Put32(&image, sk + 12, sk - 0x1000);
  Put32(&image, sk + 16, 1);
  Put32(&image, sk + 20, 20);
  image[sk + 24] = 1;                    // a self-relative descriptor, no lists
  Put16(&image, sk + 26, 0x8000);

  Put32(&image, free_cell, 0x2000 - free_cell);
  SetHeaderChecksum(&image);
  return image;
}

inline std::string Utf16(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    out.push_back(static_cast<char>(c));
    out.push_back('\0');
  }
  out.append(2, '\0');
  return out;
}

// Writes an empty hive at path (or keeps the hive there), then adds to it;
// Commit writes it out.
class HiveWriter {
 public:
  enum Start { kEmpty, kKeep };
  explicit HiveWriter(const std::string& path, Start start = kEmpty) : path_(path) {
    if (start == kEmpty) std::ofstream(path, std::ios::binary) << EmptyHiveImage();
    hive_ = hivex_open(path.c_str(), HIVEX_OPEN_WRITE);
  }
  ~HiveWriter() {
    if (hive_ != nullptr) hivex_close(hive_);
  }
  bool ok() const { return hive_ != nullptr; }

  // The key by its path below the root ("Software\\Vendor"), made as needed.
  hive_node_h Key(const std::string& path) {
    hive_node_h node = hivex_root(hive_);
    size_t start = 0;
    while (node != 0 && start < path.size()) {
      size_t slash = path.find('\\', start);
      if (slash == std::string::npos) slash = path.size();
      std::string part = path.substr(start, slash - start);
      start = slash + 1;
      if (part.empty()) continue;
      hive_node_h child = hivex_node_get_child(hive_, node, part.c_str());
      node = child != 0 ? child : hivex_node_add_child(hive_, node, part.c_str());
    }
    return node;
  }
  bool Value(const std::string& key, const std::string& name, int type, const std::string& data) {
    hive_node_h node = Key(key);
    std::string name_copy = name, data_copy = data;
    hive_set_value value = {&name_copy[0], static_cast<hive_type>(type), data_copy.size(),
                            &data_copy[0]};
    return node != 0 && hivex_node_set_value(hive_, node, &value, 0) == 0;
  }
  bool String(const std::string& key, const std::string& name, const std::string& text,
              int type = 1 /* REG_SZ */) {
    return Value(key, name, type, Utf16(text));
  }
  bool Dword(const std::string& key, const std::string& name, uint32_t v) {
    std::string data(4, '\0');
    Put32(&data, 0, v);
    return Value(key, name, 4 /* REG_DWORD */, data);
  }
  bool Commit() { return hivex_commit(hive_, nullptr, 0) == 0; }

 private:
  std::string path_;
  hive_h* hive_ = nullptr;
};

// Transaction logs of the format Windows 8.1 and later write, for hives
// that the tests leave dirty.
inline std::string Word(uint32_t v) {
  std::string w(4, '\0');
  Put32(&w, 0, v);
  return w;
}

inline void PutQuad(std::string* bytes, size_t at, uint64_t v) {
  Put32(bytes, at, static_cast<uint32_t>(v));
  Put32(bytes, at + 4, static_cast<uint32_t>(v >> 32));
}

// A log's base block: the hive's header as it was, its write complete.
inline std::string LogHeader(const std::string& hive, uint32_t sequence, uint32_t type) {
  std::string header = hive.substr(0, 512);
  Put32(&header, 4, sequence);
  Put32(&header, 8, sequence);
  Put32(&header, 0x1C, type);
  Put32(&header, 0x1FC, HiveHeaderChecksum(header));
  return header;
}

// A log entry that takes the hive from before to after: every 4 KiB page
// of the bins that differs, with the entry's hashes.
inline std::string Entry(uint32_t sequence, const std::string& before, const std::string& after) {
  const size_t bins = after.size() - 0x1000;
  std::string refs, pages;
  for (size_t at = 0; at < bins; at += 4096) {
    if (0x1000 + at + 4096 <= before.size() && before.compare(0x1000 + at, 4096, after, 0x1000 + at, 4096) == 0)
      continue;
    refs += Word(static_cast<uint32_t>(at)) + Word(4096);
    pages += after.substr(0x1000 + at, 4096);
  }
  std::string entry = "HvLE" + Word(0) + Word(0) + Word(sequence) + Word(static_cast<uint32_t>(bins)) +
                      Word(static_cast<uint32_t>(refs.size() / 8)) + std::string(16, '\0') + refs + pages;
  entry.resize((entry.size() + 511) / 512 * 512, '\0');
  Put32(&entry, 4, static_cast<uint32_t>(entry.size()));
  PutQuad(&entry, 24, HiveLogHash(std::string_view(entry).substr(40)));
  PutQuad(&entry, 32, HiveLogHash(std::string_view(entry).substr(0, 32)));
  return entry;
}

// The hive as its header says a write began at sequence and did not end.
inline std::string Dirty(std::string hive, uint32_t sequence) {
  Put32(&hive, 4, sequence);
  Put32(&hive, 8, sequence - 1);
  SetHeaderChecksum(&hive);
  return hive;
}

}  // namespace hivetest

#endif  // QX_TESTS_ENGINE_HIVE_FIXTURE_H_
