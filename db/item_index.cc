#include "db/item_index.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/crc32.h"
#include "base/text.h"

// Texts of the entries, copied into large blocks that never move. A reference
// is a block number in the high bits and an offset in the low bits; a text too
// large for a shared block gets a block of its own (offset 0).
class CItemIndex::Arena {
 public:
  static constexpr int kOffsetBits = 18;
  static constexpr size_t kBlockSize = size_t{1} << kOffsetBits;  // 256 KiB
  static constexpr size_t kMaxBlocks = size_t{1} << (32 - kOffsetBits);

  uint32_t Add(std::string_view a, std::string_view b) {
    size_t n = a.size() + b.size();
    char* dst;
    uint32_t ref;
    if (n > kBlockSize / 4) {
      NewBlock(n);
      dst = blocks_.back().get();
      ref = Ref(blocks_.size() - 1, 0);
    } else {
      if (!has_shared_ || used_ + n > kBlockSize) {
        NewBlock(kBlockSize);
        used_ = 0;
        shared_ = blocks_.size() - 1;
        has_shared_ = true;
      }
      dst = blocks_[shared_].get() + used_;
      ref = Ref(shared_, used_);
      used_ += n;
    }
    if (!a.empty()) memcpy(dst, a.data(), a.size());
    if (!b.empty()) memcpy(dst + a.size(), b.data(), b.size());
    return ref;
  }

  const char* Get(uint32_t ref) const {
    return blocks_[ref >> kOffsetBits].get() + (ref & (kBlockSize - 1));
  }

  size_t Bytes() const { return bytes_; }

 private:
  static uint32_t Ref(size_t block, size_t offset) {
    return static_cast<uint32_t>((block << kOffsetBits) | offset);
  }
  void NewBlock(size_t n) {
    if (blocks_.size() >= kMaxBlocks) throw std::length_error("item index text arena is full");
    blocks_.emplace_back(new char[n]);
    bytes_ += n;
  }

  std::vector<std::unique_ptr<char[]>> blocks_;
  bool has_shared_ = false;
  size_t shared_ = 0;  // the block that small texts go to
  size_t used_ = 0;    // bytes used in it
  size_t bytes_ = 0;
};

std::string_view LastComponent(std::string_view path) {
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  size_t slash = path.rfind('\\');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

CItemIndex::CItemIndex() : arena_(new Arena) {}
CItemIndex::~CItemIndex() = default;

void CItemIndex::Clear() {
  std::vector<Entry>().swap(entries_);
  arena_.reset(new Arena);
  std::vector<uint32_t>().swap(buckets_);
  bucket_shift_ = 32;
  std::vector<uint64_t>().swap(filter_);
  filter_shift_ = 32;
  ordered_ = true;
  unresolved_ = 0;
  std::unordered_map<std::string, const ThreatRecord*>().swap(checksums_);
}

std::string_view CItemIndex::PathOf(const Entry& e) const {
  return std::string_view(arena_->Get(e.text), e.path_len);
}

std::string_view CItemIndex::ChecksumOf(const Entry& e) const {
  return std::string_view(arena_->Get(e.text) + e.path_len, e.checksum_len);
}

void CItemIndex::AppendEntry(uint32_t name_hash, std::string_view checksum, std::string_view path,
                             const ThreatRecord* threat, bool by_record_number,
                             uint32_t record_number) {
  // Texts of a 32-bit process never reach these limits; a 64-bit tool is
  // refused rather than left with a truncated length.
  if (path.size() > UINT32_MAX || checksum.size() > (UINT32_MAX >> 1) ||
      entries_.size() >= UINT32_MAX - 1)
    throw std::length_error("item too large for the index");
  Entry e;
  e.hash = name_hash;
  e.text = arena_->Add(path, checksum);
  e.path_len = static_cast<uint32_t>(path.size());
  e.checksum_len = static_cast<uint32_t>(checksum.size());
  e.by_record = by_record_number ? 1 : 0;
  if (by_record_number) {
    e.record = record_number;
    ++unresolved_;
  } else {
    e.threat = threat;
  }
  entries_.push_back(e);
  ordered_ = false;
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
  AppendEntry(Crc32(LastComponent(folded)), checksum, folded, threat, false, 0);
  if (!checksum.empty()) checksums_[checksum] = threat;
  Finish();
}

void CItemIndex::Reserve(size_t count) { entries_.reserve(entries_.size() + count); }

void CItemIndex::AppendLoaded(uint32_t name_hash, uint32_t record_number,
                              std::string_view checksum, std::string_view path) {
  AppendEntry(name_hash, checksum, path, nullptr, true, record_number);
}

void CItemIndex::SetChecksum(std::string_view key, const ThreatRecord* threat) {
  checksums_[std::string(key)] = threat;
}

bool CItemIndex::ResolveThreats(const std::vector<const ThreatRecord*>& records) {
  if (unresolved_ == 0) return true;
  for (const Entry& e : entries_)
    if (e.by_record && e.record >= records.size()) return false;
  for (Entry& e : entries_) {
    if (!e.by_record) continue;
    const ThreatRecord* t = records[e.record];
    e.by_record = 0;
    e.threat = t;
  }
  unresolved_ = 0;
  return true;
}

void CItemIndex::Finish() {
  if (ordered_) return;
  const size_t n = entries_.size();
  // About four entries per bucket: a bucket is one or two cache lines and the
  // table stays small.
  int bits = 1;
  while (bits < 22 && (size_t{4} << bits) < n) ++bits;
  const int shift = 32 - bits;
  const size_t nb = size_t{1} << bits;

  // Stable counting sort by the top bits of the hash into a fresh array: the
  // bucket starts are also the lookup table. The sort runs once after a load,
  // when the payload has been released, so the second array is affordable.
  std::vector<uint32_t> starts(nb + 1, 0);
  for (const Entry& e : entries_) ++starts[(e.hash >> shift) + 1];
  for (size_t b = 0; b < nb; ++b) starts[b + 1] += starts[b];
  {
    std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
    std::vector<Entry> sorted(n);
    for (const Entry& e : entries_) sorted[next[e.hash >> shift]++] = e;
    entries_.swap(sorted);
  }
  // Within a bucket (a handful of entries), a stable insertion sort by hash.
  for (size_t b = 0; b < nb; ++b) {
    for (size_t i = starts[b] + 1; i < starts[b + 1]; ++i) {
      if (entries_[i - 1].hash <= entries_[i].hash) continue;
      Entry e = entries_[i];
      size_t k = i;
      while (k > starts[b] && entries_[k - 1].hash > e.hash) {
        entries_[k] = entries_[k - 1];
        --k;
      }
      entries_[k] = e;
    }
  }
  buckets_.swap(starts);
  bucket_shift_ = shift;

  // About eight bits per entry, at most 1 MiB.
  int fbits = 9;
  while (fbits < 23 && (size_t{1} << fbits) < 8 * n) ++fbits;
  filter_.assign((size_t{1} << fbits) / 64, 0);
  filter_shift_ = 32 - fbits;
  for (const Entry& e : entries_) {
    uint32_t bit = (e.hash * 0x9E3779B1u) >> filter_shift_;
    filter_[bit >> 6] |= uint64_t{1} << (bit & 63);
  }
  ordered_ = true;
}

void CItemIndex::Range(uint32_t h, size_t* begin, size_t* end) const {
  if (!ordered_) {  // filling not finished: look at everything
    *begin = 0;
    *end = entries_.size();
    return;
  }
  if (entries_.empty() || !MayHold(h)) {
    *begin = *end = 0;
    return;
  }
  uint32_t b = h >> bucket_shift_;
  *begin = buckets_[b];
  *end = buckets_[b + 1];
}

void CItemIndex::FindByPath(std::string candidate, const std::string& checksum, int* found,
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
  // Hash the upper-cased last component first: most candidates stop at an
  // empty range without upper-casing the whole text. Upper-casing never moves
  // a backslash, so the component is the same before and after.
  std::string last(LastComponent(candidate));
  UpperCaseInPlace(&last);
  const uint32_t h = Crc32(last);
  size_t i, end;
  Range(h, &i, &end);
  while (i < end && entries_[i].hash < h && ordered_) ++i;
  if (i == end || (ordered_ && entries_[i].hash != h)) return;
  UpperCaseInPlace(&candidate);
  for (; i < end; ++i) {
    const Entry& e = entries_[i];
    if (e.hash != h) {
      if (e.hash > h && ordered_) break;
      continue;
    }
    if (e.by_record) continue;  // not resolved yet: no threat to report
    if (candidate.find(PathOf(e)) == std::string::npos) continue;
    if (checksum.empty() || e.checksum_len == 0) {
      *found = 1;
      *threat = e.threat;
      return;
    }
  }
}

void CItemIndex::FindByName(std::string candidate, const std::string& checksum, int* found,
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
  UpperCaseInPlace(&candidate);
  const uint32_t h = Crc32(candidate);
  size_t i, end;
  Range(h, &i, &end);
  for (; i < end; ++i) {
    const Entry& e = entries_[i];
    if (e.hash != h) {
      if (e.hash > h && ordered_) break;
      continue;
    }
    if (e.by_record) continue;
    *found = 1;
    *threat = e.threat;
    return;
  }
}

ItemEntry CItemIndex::EntryAt(size_t i) const {
  const Entry& e = entries_.at(i);
  ItemEntry out;
  out.path = PathOf(e);
  out.checksum = ChecksumOf(e);
  out.nameHash = e.hash;
  out.threat = e.by_record ? nullptr : e.threat;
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
  return entries_.capacity() * sizeof(Entry) + arena_->Bytes() +
         buckets_.capacity() * sizeof(uint32_t) + filter_.capacity() * sizeof(uint64_t) + map;
}
