// CItemIndex answers whether a candidate found on the machine is an item of
// the database: a multimap by name hash plus an exact checksum map.
#ifndef QX_DB_ITEM_INDEX_H_
#define QX_DB_ITEM_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct ThreatRecord;

// One indexed item as the index hands it out (views into the index's text
// arena, valid until the next change of the index).
struct ItemEntry {
  std::string_view path;      // upper case, variables expanded
  std::string_view checksum;  // MD5 text or empty
  uint32_t nameHash = 0;
  const ThreatRecord* threat = nullptr;
};

// The entries live in one array of small fixed-size records that point into
// a text arena of large blocks, so a million items cost no allocation each.
// The array is ordered by name hash (insertion order kept for equal hashes)
// and a table over the top bits of the hash gives the range of one hash; a
// bit filter over the hashes turns most misses away before that.
class CItemIndex {
 public:
  CItemIndex();
  ~CItemIndex();
  CItemIndex(const CItemIndex&) = delete;
  CItemIndex& operator=(const CItemIndex&) = delete;

  // Adds an item at run time (the heuristic key): upper-cases the path, drops
  // one leading backslash, folds double backslashes, hashes the last part.
  void AddItem(const std::string& path, const std::string& checksum, const ThreatRecord* threat);

  // The checksum map first, then the entries whose name hash is the CRC-32 of
  // the candidate's upper-case last component and whose path occurs in it.
  void FindByPath(std::string candidate, const std::string& checksum, int* found,
                  const ThreatRecord** threat) const;

  // The checksum map first, then the first entry whose name hash is the
  // CRC-32 of the whole upper-case candidate.
  void FindByName(std::string candidate, const std::string& checksum, int* found,
                  const ThreatRecord** threat) const;

  // Deletes every entry and checksum map entry.
  void Clear();

  // --- Bulk filling by the loader ---
  // Room for count more entries (the count of a file section).
  void Reserve(size_t count);
  // Appends an item read from the file: path as expanded, hash as stored.
  // The item refers to its threat by record number until ResolveThreats.
  void AppendLoaded(uint32_t name_hash, uint32_t record_number, std::string_view checksum,
                    std::string_view path);
  // Sets the checksum map entry key to threat (a later entry for the same key
  // replaces an earlier one).
  void SetChecksum(std::string_view key, const ThreatRecord* threat);
  // Gives every loaded item the threat records[record number]. False (and
  // nothing changed) when a record number is out of range.
  bool ResolveThreats(const std::vector<const ThreatRecord*>& records);
  // Orders the entries appended since the last ordering; lookups made before
  // still answer correctly, only slower.
  void Finish();

  // --- Reading ---
  size_t size() const { return entries_.size(); }
  size_t ChecksumCount() const { return checksums_.size(); }
  // Entry i in hash order (after Finish; before, in insertion order).
  ItemEntry EntryAt(size_t i) const;
  // Threat of the checksum map entry key, or null.
  const ThreatRecord* ThreatOfChecksum(const std::string& key) const;
  // Bytes held by the entries, the arena, the hash table and the checksum map
  // (an estimate for the map), for the benchmark.
  size_t MemoryUsage() const;

 private:
  // 20 bytes in a 32-bit process. The path and the checksum lie one after
  // the other in the arena.
  struct Entry {
    uint32_t hash;
    uint32_t text;          // arena reference
    uint32_t path_len;
    uint32_t checksum_len : 31;
    uint32_t by_record : 1; // threat not yet resolved: record holds its number
    union {
      const ThreatRecord* threat;
      uint32_t record;
    };
  };
  class Arena;

  // Index range [*begin, *end) of the entries that may carry hash h.
  void Range(uint32_t h, size_t* begin, size_t* end) const;
  void AppendEntry(uint32_t name_hash, std::string_view checksum, std::string_view path,
                   const ThreatRecord* threat, bool by_record_number, uint32_t record_number);
  std::string_view PathOf(const Entry& e) const;
  std::string_view ChecksumOf(const Entry& e) const;

  std::vector<Entry> entries_;
  std::unique_ptr<Arena> arena_;
  std::vector<uint32_t> buckets_;  // 2^bits + 1 starts, by the top bits of the hash
  int bucket_shift_ = 32;
  // One bit per hash value class, small enough to stay in the processor's
  // cache: most candidates are no item, and this answers them without
  // touching the entries.
  std::vector<uint64_t> filter_;
  int filter_shift_ = 32;
  bool MayHold(uint32_t h) const {
    uint32_t bit = (h * 0x9E3779B1u) >> filter_shift_;
    return (filter_[bit >> 6] >> (bit & 63)) & 1;
  }
  bool ordered_ = true;            // entries_ is in hash order and buckets_ is valid
  size_t unresolved_ = 0;          // loaded entries still holding a record number
  std::unordered_map<std::string, const ThreatRecord*> checksums_;
};

// The text after the last backslash; for a text ending in a backslash the
// piece between its last two backslashes; the whole text without one.
std::string_view LastComponent(std::string_view path);

#endif  // QX_DB_ITEM_INDEX_H_
