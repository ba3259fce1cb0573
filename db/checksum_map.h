// ChecksumMap: checksum text -> threat, the exact map an index asks first.
// Open addressing over one slot table, the key texts in one block of bytes.
#ifndef QX_DB_CHECKSUM_MAP_H_
#define QX_DB_CHECKSUM_MAP_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ThreatRecord;

// A database holds tens of thousands of checksum entries per section; a
// node and a key string of their own for each would be two heap blocks per
// entry, which is most of what filling the map costs.
class ChecksumMap {
 public:
  // Room for count more entries without growing.
  void Reserve(size_t count);
  // Sets key to threat; a later entry for the same key replaces an earlier
  // one. Keys are compared byte for byte (letter case counts).
  void Set(std::string_view key, const ThreatRecord* threat);
  // The threat of key, or null.
  const ThreatRecord* Find(std::string_view key) const;
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  void Clear();
  // Bytes held.
  size_t MemoryUsage() const;

 private:
  struct Slot {
    uint32_t hash;
    uint32_t key_at;   // in keys_
    uint32_t key_size;
    const ThreatRecord* threat;  // null: an empty slot
  };

  static uint32_t Hash(std::string_view key);
  std::string_view KeyOf(const Slot& s) const {
    return std::string_view(keys_.data() + s.key_at, s.key_size);
  }
  // The slot holding key, or the empty slot where it would go.
  Slot* Probe(std::string_view key, uint32_t hash);
  const Slot* Probe(std::string_view key, uint32_t hash) const;
  void Rehash(size_t slot_count);

  std::vector<Slot> slots_;  // a power of two in size, at most half full
  std::string keys_;
  size_t count_ = 0;
};

#endif  // QX_DB_CHECKSUM_MAP_H_
