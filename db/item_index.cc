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
  static uint32_t ChecksumLen(const char* r) { return Word(r, 8); }
  static const ThreatRecord* Threat(const char* r) {
    uintptr_t v;
    memcpy(&v, r + 12, sizeof(v));
    return reinterpret_cast<const ThreatRecord*>(v);
  }
  static std::string_view Path(const char* r) {
    return std::string_view(r + kHeader, PathLen(r));
  }
  static std::string_view Checksum(const char* r) {
    return std::string_view(r + kHeader + PathLen(r), ChecksumLen(r));
  }
  static size_t Size(const char* r) { return SizeFor(PathLen(r), ChecksumLen(r)); }
  // Everything but the path, which goes to r + kHeader.
  static void WriteAllButPath(char* r, size_t size, uint32_t hash, size_t path_len,
                              std::string_view checksum, const ThreatRecord* threat) {
    const uint32_t zero = 0;
    memcpy(r + size - 4, &zero, 4);  // the padding: records are copied word by word
    // Word by word: a copy of a small array built on the stack would read
    // back what was just stored there, which stalls.
    const uint32_t path_word = static_cast<uint32_t>(path_len);
    const uint32_t checksum_word = static_cast<uint32_t>(checksum.size());
    memcpy(r, &hash, 4);
    memcpy(r + 4, &path_word, 4);
    memcpy(r + 8, &checksum_word, 4);
    uintptr_t ref = reinterpret_cast<uintptr_t>(threat);
    memcpy(r + 12, &ref, sizeof(ref));
    if (!checksum.empty()) memcpy(r + kHeader + path_len, checksum.data(), checksum.size());
  }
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

// Texts of a 32-bit process never reach these limits; a 64-bit tool is
// refused rather than left with a truncated length.
void CheckTextSizes(size_t path_size, size_t checksum_size) {
  if (path_size > (UINT32_MAX >> 2) || checksum_size > (UINT32_MAX >> 2))
    throw std::length_error("item too large for the index");
}

// Asks for the cache line of p without waiting for it.
inline void Prefetch(const void* p) {
#if defined(__GNUC__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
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

// A filling under way: the buckets' sizes counted by the first pass, then
// the new block and where the next record of each bucket goes. Both passes
// touch the bucket tables, and the second the block, at random places; done
// item by item between the parsing, each of those reads waits on memory
// alone. So items are gathered in small batches and each batch goes to the
// tables in one tight loop, whose reads of memory then overlap.
struct CItemIndex::Plan {
  static constexpr int kBatch = 32;
  static constexpr size_t kStaging = 16384;  // bytes of records of one batch

  // Places records into the block from one end of every bucket: from the
  // front in insertion order, or from the back in reverse insertion order.
  // The two may work at once on different threads; they meet when every
  // planned record is placed.
  struct Placer {
    // The next free place of a bucket and the far end it must not pass:
    // one read of memory per record placed.
    struct Span {
      uint32_t cursor;
      uint32_t limit;
    };
    bool from_back = false;
    std::vector<Span> spans;  // filled when placing begins
    size_t placed = 0;
    // The batch: records written one after the other into the staging block
    // (in the cache, so that the path can be written there byte by byte).
    int batch_count = 0;
    size_t staged = 0;
    size_t staging_size = 0;
    std::unique_ptr<char[]> staging;

    void Begin(const std::vector<Bucket>& buckets, bool back) {
      from_back = back;
      const size_t nb = buckets.size() - 1;
      spans.resize(nb);
      for (size_t k = 0; k < nb; ++k)
        spans[k] = back ? Span{buckets[k + 1].start, buckets[k].start}
                        : Span{buckets[k].start, buckets[k + 1].start};
      staging.reset(new char[kStaging]);
      staging_size = kStaging;
    }
    // Where a record of size bytes goes in its bucket.
    char* PlaceFor(char* store, int shift, const char* r, size_t size) {
      Span& span = spans[Record::Hash(r) >> shift];
      const uint32_t words = static_cast<uint32_t>(size / 4);
      // A record that was not planned must not leave its bucket.
      if (words > (from_back ? span.cursor - span.limit : span.limit - span.cursor))
        throw std::logic_error("an item was placed that was not planned");
      if (from_back) span.cursor -= words;
      char* to = store + size_t{span.cursor} * 4;
      if (!from_back) span.cursor += words;
      return to;
    }
    // Stages a record and returns where its path goes.
    char* Stage(char* store, int shift, uint32_t name_hash, size_t path_size,
                std::string_view checksum, const ThreatRecord* threat) {
      const size_t size = Record::SizeFor(path_size, checksum.size());
      ++placed;
      if (staged + size > staging_size || batch_count == kBatch) {
        Flush(store, shift);
        if (size > staging_size) {  // a record larger than any before
          staging.reset(new char[size]);
          staging_size = size;
        }
      }
      char* r = staging.get() + staged;
      Record::WriteAllButPath(r, size, name_hash, path_size, checksum, threat);
      staged += size;
      ++batch_count;
      return r + Record::kHeader;
    }
    // The batch's records to their places in three sweeps, so that the reads
    // of the spans, and then of the places, are all asked for before any is
    // waited on.
    void Flush(char* store, int shift) {
      const char* base = staging.get();
      const char* at[kBatch];
      char* to[kBatch];
      int n = 0;
      for (size_t i = 0; i < staged; i += Record::Size(base + i)) {
        at[n] = base + i;
        Prefetch(&spans[Record::Hash(base + i) >> shift]);
        ++n;
      }
      for (int i = 0; i < n; ++i) {
        to[i] = PlaceFor(store, shift, at[i], Record::Size(at[i]));
        Prefetch(to[i]);
      }
      for (int i = 0; i < n; ++i) CopyWords(to[i], at[i], Record::Size(at[i]));
      staged = 0;
      batch_count = 0;
    }
  };

  int shift = 32;
  // The filters, and the starts: while planning, each bucket's words are
  // counted in the start of the bucket after it.
  std::vector<Bucket> buckets;
  size_t items = 0;  // planned
  size_t checksummed = 0;  // planned items with a checksum
  uint64_t total_words = 0;
  bool placing = false;
  std::unique_ptr<char[]> store;
  Placer front, back;

  // The first pass's batch of hashes and sizes.
  uint32_t batch_hash[kBatch];
  uint32_t batch_words[kBatch];
  int batch_count = 0;

  void FlushPlanned() {
    for (int i = 0; i < batch_count; ++i) {
      const size_t k = batch_hash[i] >> shift;
      buckets[k + 1].start += batch_words[i];
      buckets[k].filter |= FilterBits(batch_hash[i]);
    }
    batch_count = 0;
  }
};

std::string_view LastComponent(std::string_view path) {
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  size_t slash = path.rfind('\\');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

CItemIndex::CItemIndex() = default;
CItemIndex::~CItemIndex() = default;

void CItemIndex::Clear() {
  store_.reset();
  store_bytes_ = 0;
  count_ = 0;
  checksummed_ = 0;
  std::vector<Bucket>().swap(buckets_);
  bucket_shift_ = 32;
  std::vector<uint32_t>().swap(checkpoints_);
  plan_.reset();
  checksums_.Clear();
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
  const uint32_t hash = Crc32(LastComponent(folded));
  BeginPlan(1);
  PlanItem(hash, folded.size(), checksum.size());
  BeginPlacing();
  char* to = PlaceItem(hash, folded.size(), checksum, threat);
  if (!folded.empty()) memcpy(to, folded.data(), folded.size());
  EndPlacing();
  if (!checksum.empty()) checksums_.Set(checksum, threat);
}

void CItemIndex::BeginPlan(size_t count) {
  plan_.reset(new Plan);
  // The count comes from the file, but the reader has checked it against the
  // bytes the section holds, so the table it sizes stays in proportion.
  const int bits = BucketBitsFor(count_ + count);
  plan_->shift = 32 - bits;
  plan_->buckets.assign((size_t{1} << bits) + 1, Bucket{0, 0});
}

void CItemIndex::PlanItem(uint32_t name_hash, size_t path_size, size_t checksum_size) {
  if (!plan_ || plan_->placing) throw std::logic_error("an item was planned outside a plan");
  Plan& plan = *plan_;
  CheckTextSizes(path_size, checksum_size);
  const size_t words = Record::SizeFor(path_size, checksum_size) / 4;
  plan.total_words += words;
  if (plan.total_words + store_bytes_ / 4 >= UINT32_MAX || count_ + plan.items >= UINT32_MAX - 1)
    throw std::length_error("item index too large");
  plan.batch_hash[plan.batch_count] = name_hash;
  plan.batch_words[plan.batch_count] = static_cast<uint32_t>(words);
  if (++plan.batch_count == Plan::kBatch) plan.FlushPlanned();
  ++plan.items;
  if (checksum_size != 0) ++plan.checksummed;
}

void CItemIndex::BeginPlacing() {
  if (!plan_ || plan_->placing) throw std::logic_error("placing began outside a plan");
  Plan& plan = *plan_;
  plan.FlushPlanned();
  const size_t nb = plan.buckets.size() - 1;
  // The entries already there keep their place ahead of the new ones of their
  // bucket. The table only grows, so the records of one new bucket all come
  // from one old bucket, in their order.
  const char* old = store_.get();
  for (size_t at = 0; at < store_bytes_; at += Record::Size(old + at)) {
    const uint32_t h = Record::Hash(old + at);
    plan.buckets[(h >> plan.shift) + 1].start += static_cast<uint32_t>(Record::Size(old + at) / 4);
    plan.buckets[h >> plan.shift].filter |= FilterBits(h);
  }
  for (size_t k = 0; k < nb; ++k) plan.buckets[k + 1].start += plan.buckets[k].start;
  const size_t bytes = size_t{plan.buckets[nb].start} * 4;
  plan.store.reset(new char[bytes > 0 ? bytes : 1]);
  plan.front.Begin(plan.buckets, false);
  for (size_t at = 0; at < store_bytes_; at += Record::Size(old + at)) {
    const size_t size = Record::Size(old + at);
    CopyWords(plan.front.PlaceFor(plan.store.get(), plan.shift, old + at, size), old + at, size);
  }
  plan.placing = true;
}

char* CItemIndex::PlaceItem(uint32_t name_hash, size_t path_size, std::string_view checksum,
                            const ThreatRecord* threat) {
  return Place(false, name_hash, path_size, checksum, threat);
}

char* CItemIndex::PlaceItemFromBack(uint32_t name_hash, size_t path_size,
                                    std::string_view checksum, const ThreatRecord* threat) {
  return Place(true, name_hash, path_size, checksum, threat);
}

char* CItemIndex::Place(bool from_back, uint32_t name_hash, size_t path_size,
                        std::string_view checksum, const ThreatRecord* threat) {
  if (!plan_ || !plan_->placing) throw std::logic_error("an item was placed outside a plan");
  CheckTextSizes(path_size, checksum.size());
  Plan::Placer& placer = from_back ? plan_->back : plan_->front;
  if (from_back && !placer.from_back) placer.Begin(plan_->buckets, true);
  return placer.Stage(plan_->store.get(), plan_->shift, name_hash, path_size, checksum, threat);
}

void CItemIndex::EndPlacing() {
  std::unique_ptr<Plan> plan = std::move(plan_);
  if (!plan || !plan->placing) throw std::logic_error("placing ended outside a plan");
  plan->front.Flush(plan->store.get(), plan->shift);
  if (plan->back.from_back) plan->back.Flush(plan->store.get(), plan->shift);
  // Every bucket full: the front of each reached its end, or the back.
  const size_t nb = plan->buckets.size() - 1;
  bool complete = plan->front.placed + plan->back.placed == plan->items;
  for (size_t k = 0; complete && k < nb; ++k) {
    const uint32_t meet = plan->back.from_back ? plan->back.spans[k].cursor : plan->buckets[k + 1].start;
    complete = plan->front.spans[k].cursor == meet;
  }
  if (!complete) throw std::logic_error("the items placed were not the items planned");
  store_ = std::move(plan->store);
  store_bytes_ = size_t{plan->buckets[nb].start} * 4;
  count_ += plan->items;
  checksummed_ += plan->checksummed;
  buckets_.swap(plan->buckets);
  bucket_shift_ = plan->shift;
  std::vector<uint32_t>().swap(checkpoints_);
}

void CItemIndex::ReserveChecksums(size_t count) {
  // The count comes from the file: a damaged one must not reserve gigabytes.
  checksums_.Reserve(std::min<size_t>(count, size_t{1} << 22));
}

void CItemIndex::SetChecksum(std::string_view key, const ThreatRecord* threat) {
  checksums_.Set(key, threat);
}

template <typename Fn>
void CItemIndex::ForEachOfHash(uint32_t h, Fn fn) const {
  if (count_ == 0) return;
  const Bucket* bucket = &buckets_[h >> bucket_shift_];
  const uint32_t need = FilterBits(h);
  if ((bucket->filter & need) != need) return;
  const char* r = store_.get() + size_t{bucket[0].start} * 4;
  const char* end = store_.get() + size_t{bucket[1].start} * 4;
  // Ask for every cache line of the bucket at once: the walk then waits on
  // memory once rather than once per line.
  const char* line = reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(r) & ~uintptr_t{63});
  for (int k = 0; k < 16 && line < end; ++k, line += 64) Prefetch(line);
  for (; r < end; r += Record::Size(r))
    if (Record::Hash(r) == h && fn(r)) return;
}

void CItemIndex::FindByPath(std::string_view candidate, const std::string& checksum, int* found,
                            const ThreatRecord** threat) const {
  *found = 0;
  *threat = nullptr;
  if (!checksum.empty()) {
    if (const ThreatRecord* t = checksums_.Find(checksum)) {
      *found = 1;
      *threat = t;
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

bool CItemIndex::ChecksumCanDecide(std::string_view candidate) const {
  if (checksums_.size() != 0) return true;
  if (checksummed_ == 0) return false;
  std::string upper(candidate);
  UpperCaseInPlace(&upper);
  bool carries = false;
  ForEachOfHash(Crc32(LastComponent(upper)), [&](const char* r) {
    carries = Record::ChecksumLen(r) != 0;
    return carries;
  });
  return carries;
}

void CItemIndex::FindByName(std::string_view candidate, const std::string& checksum, int* found,
                            const ThreatRecord** threat) const {
  *found = 0;
  *threat = nullptr;
  if (!checksum.empty()) {
    if (const ThreatRecord* t = checksums_.Find(checksum)) {
      *found = 1;
      *threat = t;
      return;
    }
  }
  if (size() == 0) return;
  UpperBuffer buffer(candidate.size());
  memcpy(buffer.data(), candidate.data(), candidate.size());
  UpperCaseBuffer(buffer.data(), candidate.size());
  const uint32_t h = Crc32(buffer.data(), candidate.size());
  ForEachOfHash(h, [&](const char* r) {
    *found = 1;
    *threat = Record::Threat(r);
    return true;
  });
}

ItemEntry CItemIndex::EntryAt(size_t i) const {
  if (i >= count_) throw std::out_of_range("item index entry out of range");
  if (checkpoints_.empty()) {
    // Built on the first call after a change: only tools and tests walk the
    // entries, and the load should not pay for it.
    const char* base = store_.get();
    size_t n = 0;
    for (size_t at = 0; at < store_bytes_; at += Record::Size(base + at))
      if (n++ % kCheckpointEvery == 0) checkpoints_.push_back(static_cast<uint32_t>(at / 4));
  }
  const char* r = store_.get() + size_t{checkpoints_[i / kCheckpointEvery]} * 4;
  for (size_t k = i % kCheckpointEvery; k > 0; --k) r += Record::Size(r);
  ItemEntry out;
  out.path = Record::Path(r);
  out.checksum = Record::Checksum(r);
  out.nameHash = Record::Hash(r);
  out.threat = Record::Threat(r);
  return out;
}

const ThreatRecord* CItemIndex::ThreatOfChecksum(const std::string& key) const {
  return checksums_.Find(key);
}

size_t CItemIndex::MemoryUsage() const {
  return store_bytes_ + buckets_.capacity() * sizeof(Bucket) +
         checkpoints_.capacity() * sizeof(uint32_t) + checksums_.MemoryUsage();
}
