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

// The entries live as variable-sized records, each header followed by its
// own path and checksum text, in one block grouped by bucket, the top bits
// of the name hash (insertion order kept within a bucket, so equal hashes
// keep theirs): a hit reads one place in memory, not an entry and then its
// text. A table over the buckets gives the records of one hash, and a small
// filter beside it turns most misses away. Records appended since the last
// ordering wait in a block list. The checksum map and the entries are kept
// apart: while loading, one thread may fill the checksum map while another
// appends entries; everything else is for one thread at a time.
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

  // The checksum map first, then the first entry whose name hash is the
  // CRC-32 of the whole upper-case candidate.
  void FindByName(std::string_view candidate, const std::string& checksum, int* found,
                  const ThreatRecord** threat) const;

  // Deletes every entry and checksum map entry.
  void Clear();

  // --- Bulk filling by the loader ---
  // Room for count more entries (the count of a file section); prepares the
  // next ordering.
  void Reserve(size_t count);
  // Room for count more checksum map entries (the count of a file section).
  void ReserveChecksums(size_t count);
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
  // ResolveThreats and Finish in one pass over the records. False (and
  // nothing changed) when a record number is out of range.
  bool ResolveAndFinish(const std::vector<const ThreatRecord*>& records);

  // --- Reading ---
  size_t size() const { return sorted_count_ + pending_count_; }
  size_t ChecksumCount() const { return checksums_.size(); }
  // Entry i in storage order: bucket by bucket in ascending order of the top
  // bits of the hash, insertion order within a bucket (before Finish, the
  // ordered ones and then the rest in insertion order). Throws
  // std::out_of_range past the end.
  ItemEntry EntryAt(size_t i) const;
  // Threat of the checksum map entry key, or null.
  const ThreatRecord* ThreatOfChecksum(const std::string& key) const;
  // Bytes held by the records, the tables and the checksum map (an estimate
  // for the map), for the benchmark.
  size_t MemoryUsage() const;

 private:
  class Pending;
  struct Record;

  // Calls fn(record) for the records of hash h, in insertion order, until fn
  // returns true.
  template <typename Fn>
  void ForEachOfHash(uint32_t h, Fn fn) const;
  // Calls fn(record) for every record, ordered ones first.
  template <typename Fn>
  void ForEachRecord(Fn fn) const;
  // Finish; with records, also gives every record still holding a record
  // number its threat while placing it (the numbers are known to be in range).
  void Order(const std::vector<const ThreatRecord*>* records);
  void AppendRecord(uint32_t name_hash, std::string_view checksum, std::string_view path,
                    uintptr_t threat_or_record, bool by_record_number);

  // The ordered records, 4-byte aligned; offsets count 4-byte units.
  std::unique_ptr<char[]> store_;
  size_t store_bytes_ = 0;
  size_t sorted_count_ = 0;
  std::unique_ptr<Pending> pending_;
  size_t pending_count_ = 0;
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
  // Offset of every 64th ordered record, for EntryAt; built by its first
  // call after an ordering (so EntryAt is not for use beside other calls).
  mutable std::vector<uint32_t> checkpoints_;
  // Bytes (in 4-byte units) of the pending records per bucket of the next
  // ordering, one slot ahead (see Reserve); empty when not kept up.
  std::vector<uint32_t> planned_;
  int planned_bits_ = 0;
  size_t unresolved_ = 0;  // loaded records still holding a record number
  uintptr_t max_record_ = 0;  // the largest record number among them
  std::unordered_map<std::string, const ThreatRecord*> checksums_;
};

// The text after the last backslash; for a text ending in a backslash the
// piece between its last two backslashes; the whole text without one.
std::string_view LastComponent(std::string_view path);

#endif  // QX_DB_ITEM_INDEX_H_
