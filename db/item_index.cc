#include "db/item_index.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/crc32.h"
#include "base/text.h"

// One record: a header, then the path, then the checksum, padded to 4 bytes.
// The header is read with memcpy, so a record needs no more than 4-byte
// alignment even where a pointer is 8 bytes.
struct CItemIndex::Record {
  static constexpr size_t kHeader = 12 + sizeof(uintptr_t);
  static constexpr uint32_t kByRecord = 0x80000000u;  // in the checksum length word

  static size_t SizeFor(size_t path_len, size_t checksum_len) {
    return (kHeader + path_len + checksum_len + 3) & ~size_t{3};
  }
  static uint32_t Word(const char* r, size_t at) {
    uint32_t v;
    memcpy(&v, r + at, 4);
    return v;
  }
  static uint32_t Hash(const char* r) { return Word(r, 0); }
  static uint32_t PathLen(const char* r) { return Word(r, 4); }
  static uint32_t ChecksumLen(const char* r) { return Word(r, 8) & ~kByRecord; }
  static bool ByRecord(const char* r) { return (Word(r, 8) & kByRecord) != 0; }
  static uintptr_t Ref(const char* r) {
    uintptr_t v;
    memcpy(&v, r + 12, sizeof(v));
    return v;
  }
  static void SetThreat(char* r, const ThreatRecord* t) {
    uintptr_t v = reinterpret_cast<uintptr_t>(t);
    memcpy(r + 12, &v, sizeof(v));
    uint32_t w = ChecksumLen(r);
    memcpy(r + 8, &w, 4);
  }
  static const ThreatRecord* Threat(const char* r) {
    return reinterpret_cast<const ThreatRecord*>(Ref(r));
  }
  static std::string_view Path(const char* r) {
    return std::string_view(r + kHeader, PathLen(r));
  }
  static std::string_view Checksum(const char* r) {
    return std::string_view(r + kHeader + PathLen(r), ChecksumLen(r));
  }
  static size_t Size(const char* r) { return SizeFor(PathLen(r), ChecksumLen(r)); }
  static void Write(char* r, uint32_t hash, std::string_view path, std::string_view checksum,
                    uintptr_t ref, bool by_record) {
    uint32_t words[3] = {hash, static_cast<uint32_t>(path.size()),
                         static_cast<uint32_t>(checksum.size()) | (by_record ? kByRecord : 0)};
    memcpy(r, words, 12);
    memcpy(r + 12, &ref, sizeof(ref));
    char* p = r + kHeader;
    if (!path.empty()) memcpy(p, path.data(), path.size());
    if (!checksum.empty()) memcpy(p + path.size(), checksum.data(), checksum.size());
  }
};

// Records appended since the last ordering, in insertion order, in large
// blocks that never move; a record too large for a shared block gets a block
// of its own.
class CItemIndex::Pending {
 public:
  static constexpr size_t kBlockSize = size_t{1} << 18;  // 256 KiB

  char* Add(size_t n) {
    if (n > kBlockSize / 4) {
      NewBlock(n);
    } else if (blocks_.empty() || blocks_.back().size - blocks_.back().used < n ||
               blocks_.back().size != kBlockSize) {
      NewBlock(kBlockSize);
    }
    Block& b = blocks_.back();
    char* r = b.data.get() + b.used;
    b.used += n;
    records_ += n;
    return r;
  }

  template <typename Fn>
  bool ForEach(Fn fn) const {
    for (const Block& b : blocks_)
      for (size_t at = 0; at < b.used; at += Record::Size(b.data.get() + at))
        if (fn(b.data.get() + at)) return true;
    return false;
  }

  size_t Bytes() const { return bytes_; }
  size_t RecordBytes() const { return records_; }

 private:
  struct Block {
    std::unique_ptr<char[]> data;
    size_t size;
    size_t used;
  };
  void NewBlock(size_t n) {
    blocks_.push_back(Block{std::unique_ptr<char[]>(new char[n]), n, 0});
    bytes_ += n;
  }

  std::vector<Block> blocks_;
  size_t bytes_ = 0;    // allocated
  size_t records_ = 0;  // used by records
};

namespace {

constexpr size_t kCheckpointEvery = 64;

// Bucket bits for n records: a handful of records per bucket, enough for the
// bucket filter to turn most misses away, few enough that a bucket is a few
// cache lines.
int BucketBitsFor(size_t n) {
  int bits = 1;
  while (bits < 24 && (size_t{6} << bits) < n) ++bits;
  return bits;
}

// Copies a record: its size is a multiple of 4 and small, so a word loop
// beats a call into the C library.
inline void CopyWords(char* to, const char* from, size_t size) {
  for (size_t i = 0; i < size; i += 4) {
    uint32_t w;
    memcpy(&w, from + i, 4);
    memcpy(to + i, &w, 4);
  }
}

// The two bits a hash sets in its bucket's filter (the bucket itself is
// chosen by the top bits).
inline uint32_t FilterBits(uint32_t h) { return (1u << (h & 31)) | (1u << ((h >> 5) & 31)); }

// Whether part occurs in text. An item path is most often the candidate's
// tail, so that is tried before the search.
bool Contains(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  if (memcmp(text.data() + text.size() - part.size(), part.data(), part.size()) == 0) return true;
  return text.find(part) != std::string_view::npos;
}

// A candidate's upper-case copy: on the stack for the usual lengths.
class UpperBuffer {
 public:
  explicit UpperBuffer(size_t n) : data_(n <= sizeof(local_) ? local_ : new char[n]) {}
  ~UpperBuffer() {
    if (data_ != local_) delete[] data_;
  }
  UpperBuffer(const UpperBuffer&) = delete;
  UpperBuffer& operator=(const UpperBuffer&) = delete;
  char* data() { return data_; }

 private:
  char local_[512];
  char* data_;
};

void UpperCopy(const unsigned char* table, const char* src, size_t n, char* dst) {
  for (size_t i = 0; i < n; ++i)
    dst[i] = static_cast<char>(table[static_cast<unsigned char>(src[i])]);
}

}  // namespace

std::string_view LastComponent(std::string_view path) {
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  size_t slash = path.rfind('\\');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

CItemIndex::CItemIndex() : pending_(new Pending) {}
CItemIndex::~CItemIndex() = default;

void CItemIndex::Clear() {
  store_.reset();
  store_bytes_ = 0;
  sorted_count_ = 0;
  pending_.reset(new Pending);
  pending_count_ = 0;
  std::vector<Bucket>().swap(buckets_);
  bucket_shift_ = 32;
  std::vector<uint32_t>().swap(checkpoints_);
  unresolved_ = 0;
  max_record_ = 0;
  std::vector<uint32_t>().swap(planned_);
  std::unordered_map<std::string, const ThreatRecord*>().swap(checksums_);
}

void CItemIndex::AppendRecord(uint32_t name_hash, std::string_view checksum,
                              std::string_view path, uintptr_t threat_or_record,
                              bool by_record_number) {
  // Texts of a 32-bit process never reach these limits; a 64-bit tool is
  // refused rather than left with a truncated length.
  if (path.size() > (UINT32_MAX >> 2) || checksum.size() > (UINT32_MAX >> 2) ||
      size() >= UINT32_MAX - 1)
    throw std::length_error("item too large for the index");
  const size_t size = Record::SizeFor(path.size(), checksum.size());
  char* r = pending_->Add(size);
  if (!planned_.empty())
    planned_[(name_hash >> (32 - planned_bits_)) + 1] += static_cast<uint32_t>(size / 4);
  Record::Write(r, name_hash, path, checksum, threat_or_record, by_record_number);
  ++pending_count_;
  if (by_record_number) {
    ++unresolved_;
    max_record_ = std::max<uintptr_t>(max_record_, threat_or_record);
  }
}

void CItemIndex::AddItem(const std::string& path, const std::string& checksum,
                         const ThreatRecord* threat) {
  std::string p = path;
  UpperCaseInPlace(&p);
  if (!p.empty() && p[0] == '\\') p.erase(0, 1);
  // Fold every double backslash, left to right, as one pass of replacements.
  std::string folded;
  folded.reserve(p.size());
  for (size_t i = 0; i < p.size(); ++i) {
    folded += p[i];
    if (p[i] == '\\' && i + 1 < p.size() && p[i + 1] == '\\') ++i;
  }
  AppendRecord(Crc32(LastComponent(folded)), checksum, folded,
               reinterpret_cast<uintptr_t>(threat), false);
  if (!checksum.empty()) checksums_[checksum] = threat;
  Finish();
}

void CItemIndex::Reserve(size_t count) {
  // Records go to blocks as they come; what can be prepared is the byte count
  // of every bucket of the coming ordering, kept up as records are appended,
  // so that Finish needs no pass of its own for it. The count comes from the
  // file: a damaged one must not reserve gigabytes.
  std::vector<uint32_t>().swap(planned_);
  if (pending_count_ != 0 || count == 0 || count > (size_t{1} << 26)) return;
  planned_bits_ = BucketBitsFor(sorted_count_ + count);
  planned_.assign((size_t{1} << planned_bits_) + 1, 0);
}

void CItemIndex::ReserveChecksums(size_t count) {
  // The count comes from the file: a damaged one must not reserve gigabytes.
  checksums_.reserve(checksums_.size() + std::min<size_t>(count, size_t{1} << 22));
}

void CItemIndex::AppendLoaded(uint32_t name_hash, uint32_t record_number,
                              std::string_view checksum, std::string_view path) {
  AppendRecord(name_hash, checksum, path, record_number, true);
}

void CItemIndex::SetChecksum(std::string_view key, const ThreatRecord* threat) {
  checksums_[std::string(key)] = threat;
}

template <typename Fn>
void CItemIndex::ForEachRecord(Fn fn) const {
  const char* base = store_.get();
  for (size_t at = 0; at < store_bytes_; at += Record::Size(base + at))
    if (fn(base + at)) return;
  pending_->ForEach(fn);
}

bool CItemIndex::ResolveThreats(const std::vector<const ThreatRecord*>& records) {
  if (unresolved_ == 0) return true;
  // The largest record number appended answers the range check without a
  // pass over the records.
  if (max_record_ >= records.size()) return false;
  ForEachRecord([&](const char* r) {
    if (Record::ByRecord(r)) Record::SetThreat(const_cast<char*>(r), records[Record::Ref(r)]);
    return false;
  });
  unresolved_ = 0;
  max_record_ = 0;
  return true;
}

bool CItemIndex::ResolveAndFinish(const std::vector<const ThreatRecord*>& records) {
  if (unresolved_ != 0 && max_record_ >= records.size()) return false;
  Order(unresolved_ != 0 ? &records : nullptr);
  unresolved_ = 0;
  max_record_ = 0;
  return true;
}

void CItemIndex::Finish() { Order(nullptr); }

void CItemIndex::Order(const std::vector<const ThreatRecord*>* records) {
  if (pending_count_ == 0) {
    if (records) ResolveThreats(*records);
    return;
  }
  const size_t n = size();
  const size_t bytes = store_bytes_ + pending_->RecordBytes();
  if (bytes / 4 >= UINT32_MAX) throw std::length_error("item index too large");

  const int bits = BucketBitsFor(n);
  const int shift = 32 - bits;
  const size_t nb = size_t{1} << bits;

  // Where each bucket starts, from the bytes of its records. A fill announced
  // by Reserve has counted the pending records as they came.
  std::vector<uint32_t> cursor;
  auto tally = [&](const char* r) {
    cursor[(Record::Hash(r) >> shift) + 1] += static_cast<uint32_t>(Record::Size(r) / 4);
    return false;
  };
  if (!planned_.empty() && planned_bits_ == bits) {
    cursor.swap(planned_);
    const char* base = store_.get();
    for (size_t at = 0; at < store_bytes_; at += Record::Size(base + at)) tally(base + at);
  } else {
    cursor.assign(nb + 1, 0);
    ForEachRecord(tally);
  }
  std::vector<uint32_t>().swap(planned_);
  for (size_t k = 0; k < nb; ++k) cursor[k + 1] += cursor[k];
  std::vector<Bucket> buckets(nb + 1);
  for (size_t k = 0; k <= nb; ++k) buckets[k] = Bucket{cursor[k], 0};

  // Every record to its bucket, in insertion order (the ordered records
  // first: they were inserted before the pending ones), so that records of
  // equal hash keep their order; the bucket's filter is gathered on the way.
  // Reads go front to back; only the writes jump about. Records are not
  // ordered by hash within a bucket: a lookup reads the whole bucket anyway.
  std::unique_ptr<char[]> store(new char[bytes > 0 ? bytes : 1]);
  ForEachRecord([&](const char* r) {
    const uint32_t h = Record::Hash(r);
    const size_t size = Record::Size(r);
    const size_t k = h >> shift;
    char* to = store.get() + size_t{cursor[k]} * 4;
    CopyWords(to, r, size);
    if (records && Record::ByRecord(to)) Record::SetThreat(to, (*records)[Record::Ref(to)]);
    cursor[k] += static_cast<uint32_t>(size / 4);
    buckets[k].filter |= FilterBits(h);
    return false;
  });
  std::vector<uint32_t>().swap(cursor);
  pending_.reset(new Pending);
  pending_count_ = 0;
  store_ = std::move(store);
  store_bytes_ = bytes;
  sorted_count_ = n;
  buckets_.swap(buckets);
  bucket_shift_ = shift;
  std::vector<uint32_t>().swap(checkpoints_);
}

template <typename Fn>
void CItemIndex::ForEachOfHash(uint32_t h, Fn fn) const {
  if (pending_count_ != 0) {  // filling not finished: look at everything
    ForEachRecord([&](const char* r) { return Record::Hash(r) == h && fn(r); });
    return;
  }
  if (sorted_count_ == 0) return;
  const Bucket* bucket = &buckets_[h >> bucket_shift_];
  const uint32_t need = FilterBits(h);
  if ((bucket->filter & need) != need) return;
  const char* r = store_.get() + size_t{bucket[0].start} * 4;
  const char* end = store_.get() + size_t{bucket[1].start} * 4;
#if defined(__GNUC__)
  // Ask for every cache line of the bucket at once: the walk then waits on
  // memory once rather than once per line.
  const char* line = reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(r) & ~uintptr_t{63});
  for (int k = 0; k < 16 && line < end; ++k, line += 64) __builtin_prefetch(line);
#endif
  for (; r < end; r += Record::Size(r))
    if (Record::Hash(r) == h && fn(r)) return;
}

void CItemIndex::FindByPath(std::string_view candidate, const std::string& checksum, int* found,
                            const ThreatRecord** threat) const {
  *found = 0;
  *threat = nullptr;
  if (!checksum.empty()) {
    auto it = checksums_.find(checksum);
    if (it != checksums_.end()) {
      *found = 1;
      *threat = it->second;
      return;
    }
  }
  if (size() == 0) return;
  const size_t n = candidate.size();
  UpperBuffer buffer(n);
  char* upper = buffer.data();
  const unsigned char* table = SingleByteUpperTable();
  bool whole = table == nullptr;  // upper holds the whole upper-case candidate
  std::string_view last;
  if (table) {
    // Byte by byte, upper-casing and taking the last component commute: hash
    // the component first and upper-case the rest only for a candidate whose
    // hash some entry carries (most candidates are no item).
    std::string_view raw = LastComponent(candidate);
    const size_t at = static_cast<size_t>(raw.data() - candidate.data());
    UpperCopy(table, raw.data(), raw.size(), upper + at);
    last = std::string_view(upper + at, raw.size());
  } else {
    memcpy(upper, candidate.data(), n);
    UpperCaseBuffer(upper, n);
    last = LastComponent(std::string_view(upper, n));
  }
  const uint32_t h = Crc32(last);
  const std::string_view text(upper, n);
  ForEachOfHash(h, [&](const char* r) {
    if (Record::ByRecord(r)) return false;  // not resolved yet: no threat to report
    if (!whole) {
      const size_t at = static_cast<size_t>(last.data() - upper);
      UpperCopy(table, candidate.data(), at, upper);
      UpperCopy(table, candidate.data() + at + last.size(), n - at - last.size(),
                upper + at + last.size());
      whole = true;
    }
    if (!Contains(text, Record::Path(r))) return false;
    if (!checksum.empty() && Record::ChecksumLen(r) != 0) return false;
    *found = 1;
    *threat = Record::Threat(r);
    return true;
  });
}

void CItemIndex::FindByName(std::string_view candidate, const std::string& checksum, int* found,
                            const ThreatRecord** threat) const {
  *found = 0;
  *threat = nullptr;
  if (!checksum.empty()) {
    auto it = checksums_.find(checksum);
    if (it != checksums_.end()) {
      *found = 1;
      *threat = it->second;
      return;
    }
  }
  if (size() == 0) return;
  UpperBuffer buffer(candidate.size());
  memcpy(buffer.data(), candidate.data(), candidate.size());
  UpperCaseBuffer(buffer.data(), candidate.size());
  const uint32_t h = Crc32(buffer.data(), candidate.size());
  ForEachOfHash(h, [&](const char* r) {
    if (Record::ByRecord(r)) return false;
    *found = 1;
    *threat = Record::Threat(r);
    return true;
  });
}

ItemEntry CItemIndex::EntryAt(size_t i) const {
  if (i >= size()) throw std::out_of_range("item index entry out of range");
  const char* r = nullptr;
  if (i < sorted_count_) {
    if (checkpoints_.empty()) {
      // Built on the first call after an ordering: only tools and tests walk
      // the entries, and the load should not pay for it.
      const char* base = store_.get();
      size_t count = 0;
      for (size_t at = 0; at < store_bytes_; at += Record::Size(base + at))
        if (count++ % kCheckpointEvery == 0) checkpoints_.push_back(static_cast<uint32_t>(at / 4));
    }
    r = store_.get() + size_t{checkpoints_[i / kCheckpointEvery]} * 4;
    for (size_t k = i % kCheckpointEvery; k > 0; --k) r += Record::Size(r);
  } else {
    size_t k = i - sorted_count_;
    pending_->ForEach([&](const char* p) {
      if (k-- != 0) return false;
      r = p;
      return true;
    });
  }
  ItemEntry out;
  out.path = Record::Path(r);
  out.checksum = Record::Checksum(r);
  out.nameHash = Record::Hash(r);
  out.threat = Record::ByRecord(r) ? nullptr : Record::Threat(r);
  return out;
}

const ThreatRecord* CItemIndex::ThreatOfChecksum(const std::string& key) const {
  auto it = checksums_.find(key);
  return it == checksums_.end() ? nullptr : it->second;
}

size_t CItemIndex::MemoryUsage() const {
  size_t map = checksums_.bucket_count() * sizeof(void*);
  for (const auto& kv : checksums_)
    map += sizeof(kv) + 2 * sizeof(void*) + (kv.first.size() > 15 ? kv.first.capacity() + 1 : 0);
  return store_bytes_ + pending_->Bytes() + buckets_.capacity() * sizeof(Bucket) +
         checkpoints_.capacity() * sizeof(uint32_t) + map;
}
