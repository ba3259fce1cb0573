// CItemIndex answers whether a candidate found on the machine is an item of
// the database: a multimap by name hash plus an exact checksum map.
#ifndef QX_DB_ITEM_INDEX_H_
#define QX_DB_ITEM_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/checksum_map.h"

struct ThreatRecord;

// One indexed item as the index hands it out (views into the index's text
// arena, valid until the next change of the index).
struct ItemEntry {
  std::string_view path;      // upper case, variables expanded
  std::string_view checksum;  // MD5 text or empty
  uint32_t nameHash = 0;
  const ThreatRecord* threat = nullptr;
};

// The entries live as variable-sized records, each header followed by its
// own path and checksum text, in one block grouped by bucket, the top bits
// of the name hash (insertion order kept within a bucket, so equal hashes
// keep theirs): a hit reads one place in memory, not an entry and then its
// text. A table over the buckets gives the records of one hash, and a small
// filter beside it turns most misses away. The loader places each item
// straight at its final position: a first pass over a section's items sizes
// the buckets, a second writes the records, from the front of every bucket
// and, on a second thread at the same time, from the back. Otherwise an index
// is for one thread at a time (threads may fill different indexes at once).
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
  // the candidate's upper-case last component and whose path occurs in the
  // upper-case candidate. The caller's text is left as it is.
  void FindByPath(std::string_view candidate, const std::string& checksum, int* found,
                  const ThreatRecord** threat) const;

  // Whether the checksum text of a candidate can change what FindByPath
  // answers for it: the checksum map holds something, or an entry under the
  // candidate's name hash carries a checksum of its own. When neither holds,
  // the candidate's file need not be read at all.
  bool ChecksumCanDecide(std::string_view candidate) const;
  // Whether any candidate's checksum can: the map or an entry holds one.
  bool HasChecksums() const { return checksums_.size() != 0 || checksummed_ != 0; }

  // The checksum map first, then the first entry whose name hash is the
  // CRC-32 of the whole upper-case candidate.
  void FindByName(std::string_view candidate, const std::string& checksum, int* found,
                  const ThreatRecord** threat) const;

  // Deletes every entry and checksum map entry.
  void Clear();

  // --- Filling by the loader: two passes over the same items in the same
  // order. Lookups meanwhile see the entries as they were before. ---
  // Starts a plan for count more items (the count of a file section: it
  // sizes the bucket table; any other number of items is still placed right).
  void BeginPlan(size_t count);
  // Pass 1: an item that pass 2 will place.
  void PlanItem(uint32_t name_hash, size_t path_size, size_t checksum_size);
  // Between the passes: room for the planned items, behind the entries
  // already there in each bucket.
  void BeginPlacing();
  // Pass 2: places the next item and returns where its path_size bytes of
  // path are to be written, before the next call.
  char* PlaceItem(uint32_t name_hash, size_t path_size, std::string_view checksum,
                  const ThreatRecord* threat);
  // The same from the other end, for a second thread that takes the items
  // from the last one backwards: each item placed goes before the ones this
  // way placed so far. The two threads meet once every item is placed.
  char* PlaceItemFromBack(uint32_t name_hash, size_t path_size, std::string_view checksum,
                          const ThreatRecord* threat);
  // After pass 2: the placed items become entries. Throws std::logic_error,
  // the entries left as they were, when pass 2 placed other items than pass 1
  // planned.
  void EndPlacing();
  // Room for count more checksum map entries (the count of a file section).
  void ReserveChecksums(size_t count);
  // Sets the checksum map entry key to threat (a later entry for the same key
  // replaces an earlier one).
  void SetChecksum(std::string_view key, const ThreatRecord* threat);

  // --- Reading ---
  size_t size() const { return count_; }
  size_t ChecksumCount() const { return checksums_.size(); }
  // Entry i in storage order: bucket by bucket in ascending order of the top
  // bits of the hash, insertion order within a bucket. Throws
  // std::out_of_range past the end.
  ItemEntry EntryAt(size_t i) const;
  // Threat of the checksum map entry key, or null.
  const ThreatRecord* ThreatOfChecksum(const std::string& key) const;
  // Bytes held by the records, the tables and the checksum map, for the
  // benchmark.
  size_t MemoryUsage() const;

 private:
  struct Record;
  struct Plan;

  // PlaceItem or PlaceItemFromBack.
  char* Place(bool from_back, uint32_t name_hash, size_t path_size, std::string_view checksum,
              const ThreatRecord* threat);
  // Calls fn(record) for the records of hash h, in insertion order, until fn
  // returns true.
  template <typename Fn>
  void ForEachOfHash(uint32_t h, Fn fn) const;

  // The records, 4-byte aligned; offsets count 4-byte units.
  std::unique_ptr<char[]> store_;
  size_t store_bytes_ = 0;
  size_t count_ = 0;
  size_t checksummed_ = 0;  // entries that carry a checksum of their own
  // One slot per bucket (the top bits of the hash) and one past the end:
  // where the bucket's records start, and a 32-bit filter with two bits set
  // per record of the bucket. A handful of records share a bucket, so the
  // table is small enough to stay in the processor's cache: most candidates
  // are no item and are turned away by it without touching the records.
  struct Bucket {
    uint32_t start;
    uint32_t filter;
  };
  std::vector<Bucket> buckets_;
  int bucket_shift_ = 32;
  // Offset of every 64th record, for EntryAt; built by its first call after
  // a change (so EntryAt is not for use beside other calls).
  mutable std::vector<uint32_t> checkpoints_;
  std::unique_ptr<Plan> plan_;  // the filling under way, if any
  ChecksumMap checksums_;
};

// The text after the last backslash; for a text ending in a backslash the
// piece between its last two backslashes; the whole text without one.
std::string_view LastComponent(std::string_view path);

#endif  // QX_DB_ITEM_INDEX_H_
