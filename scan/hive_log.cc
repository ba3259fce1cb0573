#include "scan/hive_log.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kHeaderSize = 4096;   // the hive's base block; bins start here
constexpr size_t kLogSector = 512;     // a log's base block; entries or the bitmap start here
constexpr size_t kChecksumAt = 0x1FC;
constexpr size_t kEntryHeader = 40;
constexpr uint32_t kNewLogType = 6;
constexpr uint32_t kOldLogType = 1;
// The seed of the entries' hashes, as its bytes are stored.
constexpr uint64_t kLogHashSeed = 0x82EF4D887A4E55C5ull;

uint64_t Quad(std::string_view bytes, size_t at) {
  return HiveWord(bytes, at) | (static_cast<uint64_t>(HiveWord(bytes, at + 4)) << 32);
}

void PutWord(std::string* bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<char>(v >> (8 * i));
}

uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void MarvinBlock(uint32_t* p0, uint32_t* p1) {
  *p1 ^= *p0;
  *p0 = Rotl(*p0, 20);
  *p0 += *p1;
  *p1 = Rotl(*p1, 9);
  *p1 ^= *p0;
  *p0 = Rotl(*p0, 27);
  *p0 += *p1;
  *p1 = Rotl(*p1, 19);
}

// A log's base block: a hive header whose write completed, with a sound
// checksum and the type of the log's format.
bool SoundLogHeader(std::string_view log, uint32_t type) {
  return log.size() >= kLogSector && log.compare(0, 4, "regf") == 0 &&
         HiveWord(log, 4) == HiveWord(log, 8) && HiveWord(log, 0x1C) == type &&
         HiveHeaderChecksum(log) == HiveWord(log, kChecksumAt);
}

// One entry of a new-format log, checked whole.
struct LogEntry {
  std::string_view bytes;  // the entry, header included
  uint32_t sequence = 0;
  uint32_t bins_size = 0;
  uint32_t pages = 0;
};

// The entries of a new-format log up to the first that is not sound or does
// not follow its predecessor's sequence number.
std::vector<LogEntry> ReadEntries(std::string_view log, uint64_t max_size) {
  std::vector<LogEntry> entries;
  size_t at = kLogSector;
  while (at + kEntryHeader <= log.size() && log.compare(at, 4, "HvLE") == 0) {
    LogEntry e;
    const uint32_t size = HiveWord(log, at + 4);
    if (size < kEntryHeader || size % kLogSector != 0 || size > log.size() - at) break;
    e.bytes = log.substr(at, size);
    e.sequence = HiveWord(log, at + 12);
    e.bins_size = HiveWord(log, at + 16);
    e.pages = HiveWord(log, at + 20);
    if (e.bins_size == 0 || e.bins_size % kHeaderSize != 0 || kHeaderSize + e.bins_size > max_size) break;
    if (e.pages > (size - kEntryHeader) / 8) break;
    if (HiveLogHash(e.bytes.substr(kEntryHeader)) != Quad(e.bytes, 24) ||
        HiveLogHash(e.bytes.substr(0, 32)) != Quad(e.bytes, 32))
      break;
    // The pages' references, then the pages, all within the entry and the
    // hive's bins as the entry gives their size.
    uint64_t data = kEntryHeader + uint64_t{8} * e.pages;
    bool sound = true;
    for (uint32_t i = 0; sound && i < e.pages; ++i) {
      const uint32_t offset = HiveWord(e.bytes, kEntryHeader + 8 * i);
      const uint32_t length = HiveWord(e.bytes, kEntryHeader + 8 * i + 4);
      data += length;
      sound = data <= size && uint64_t{offset} + length <= e.bins_size;
    }
    if (!sound) break;
    if (!entries.empty() && e.sequence != entries.back().sequence + 1) break;
    entries.push_back(e);
    at += size;
  }
  return entries;
}

void ApplyEntry(const LogEntry& e, std::string* image) {
  image->resize(kHeaderSize + e.bins_size, '\0');
  size_t data = kEntryHeader + size_t{8} * e.pages;
  for (uint32_t i = 0; i < e.pages; ++i) {
    const uint32_t offset = HiveWord(e.bytes, kEntryHeader + 8 * i);
    const uint32_t length = HiveWord(e.bytes, kEntryHeader + 8 * i + 4);
    std::memcpy(&(*image)[kHeaderSize + offset], e.bytes.data() + data, length);
    data += length;
  }
  PutWord(image, 0x28, e.bins_size);
}

// The whole hive header made sound again with the sequence number given.
void Seal(std::string* image, uint32_t sequence) {
  PutWord(image, 4, sequence);
  PutWord(image, 8, sequence);
  PutWord(image, kChecksumAt, HiveHeaderChecksum(*image));
}

// The newer format: the entries at or after the hive's sequence number,
// from both logs, in the order of their numbers and without a gap.
bool ApplyNewLogs(std::string* image, const std::vector<std::string_view>& logs, uint64_t max_size,
                  uint32_t* applied) {
  const uint32_t from = HiveWord(*image, 4);
  std::vector<LogEntry> all;
  for (std::string_view log : logs) {
    for (const LogEntry& e : ReadEntries(log, max_size))
      if (e.sequence >= from) all.push_back(e);
  }
  std::stable_sort(all.begin(), all.end(),
                   [](const LogEntry& a, const LogEntry& b) { return a.sequence < b.sequence; });
  std::vector<LogEntry> chain;
  for (const LogEntry& e : all) {
    if (!chain.empty() && e.sequence == chain.back().sequence) continue;  // in both logs
    if (!chain.empty() && e.sequence != chain.back().sequence + 1) break;
    chain.push_back(e);
  }
  if (chain.empty()) return false;
  for (const LogEntry& e : chain) ApplyEntry(e, image);
  Seal(image, chain.back().sequence);
  *applied = static_cast<uint32_t>(chain.size());
  return true;
}

// The older format: one log holds a bitmap of the dirty 512-byte pages of
// the bins and the pages themselves; it applies only to the hive it was
// written for (the same timestamp).
bool ApplyOldLog(std::string* image, std::string_view log, uint64_t max_size) {
  if (!SoundLogHeader(log, kOldLogType) || log.compare(12, 8, *image, 12, 8) != 0) return false;
  const uint32_t bins = HiveWord(log, 0x28);
  if (bins == 0 || bins % kHeaderSize != 0 || kHeaderSize + bins > max_size) return false;
  const size_t bitmap = kLogSector + 4;
  const size_t bitmap_bytes = bins / kLogSector / 8;
  if (log.size() < bitmap + bitmap_bytes || log.compare(kLogSector, 4, "DIRT") != 0) return false;
  const size_t pages = (bitmap + bitmap_bytes + kLogSector - 1) / kLogSector * kLogSector;
  size_t dirty = 0;
  for (size_t i = 0; i < bitmap_bytes; ++i) dirty += static_cast<size_t>(__builtin_popcount(static_cast<unsigned char>(log[bitmap + i])));
  if (pages > log.size() || dirty > (log.size() - pages) / kLogSector) return false;
  image->resize(kHeaderSize + bins, '\0');
  size_t next = pages;
  for (size_t bit = 0; bit < bitmap_bytes * 8; ++bit) {
    if ((static_cast<unsigned char>(log[bitmap + bit / 8]) >> (bit % 8) & 1) == 0) continue;
    std::memcpy(&(*image)[kHeaderSize + kLogSector * bit], log.data() + next, kLogSector);
    next += kLogSector;
  }
  PutWord(image, 0x28, bins);
  Seal(image, HiveWord(log, 4));
  return true;
}

}  // namespace

uint32_t HiveWord(std::string_view bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

uint32_t HiveHeaderChecksum(std::string_view header) {
  uint32_t sum = 0;
  for (size_t at = 0; at < kChecksumAt; at += 4) sum ^= HiveWord(header, at);
  // Windows never stores these two.
  if (sum == 0xFFFFFFFF) sum = 0xFFFFFFFE;
  if (sum == 0) sum = 1;
  return sum;
}

bool HiveIsDirty(std::string_view image) {
  if (image.size() < kHeaderSize || image.compare(0, 4, "regf") != 0) return false;
  return HiveWord(image, 4) != HiveWord(image, 8) ||
         HiveHeaderChecksum(image) != HiveWord(image, kChecksumAt);
}

uint64_t HiveLogHash(std::string_view data) {
  uint32_t p0 = static_cast<uint32_t>(kLogHashSeed);
  uint32_t p1 = static_cast<uint32_t>(kLogHashSeed >> 32);
  size_t at = 0;
  for (; data.size() - at >= 4; at += 4) {
    p0 += HiveWord(data, at);
    MarvinBlock(&p0, &p1);
  }
  uint32_t last = 0x80;
  for (size_t i = data.size(); i > at; --i) last = (last << 8) | static_cast<unsigned char>(data[i - 1]);
  p0 += last;
  MarvinBlock(&p0, &p1);
  MarvinBlock(&p0, &p1);
  return (static_cast<uint64_t>(p1) << 32) | p0;
}

HiveRecovery RecoverHiveFromLogs(std::string* image, const std::vector<std::string>& logs,
                                 uint64_t max_size) {
  HiveRecovery result;
  if (!HiveIsDirty(*image)) return result;
  result.outcome = HiveRecovery::kNotRecovered;
  std::string work = *image;
  std::vector<std::string_view> new_logs;
  std::vector<std::string_view> old_logs;
  for (const std::string& log : logs) {
    if (SoundLogHeader(log, kNewLogType)) new_logs.push_back(log);
    if (SoundLogHeader(log, kOldLogType)) old_logs.push_back(log);
  }
  if (new_logs.empty() && old_logs.empty()) {
    result.why = "it has no transaction log that can be used";
    return result;
  }
  // A header whose own write failed is taken from a log.
  if (HiveHeaderChecksum(work) != HiveWord(work, kChecksumAt)) {
    std::string_view log = !new_logs.empty() ? new_logs.front() : old_logs.front();
    work.replace(0, kLogSector, log.substr(0, kLogSector));
    PutWord(&work, 0x1C, 0);
  }
  uint32_t applied = 0;
  bool recovered = ApplyNewLogs(&work, new_logs, max_size, &applied);
  for (size_t i = 0; !recovered && i < old_logs.size(); ++i) {
    recovered = ApplyOldLog(&work, old_logs[i], max_size);
    applied = recovered ? 1 : 0;
  }
  if (!recovered) {
    result.why = "its transaction logs hold nothing after what it holds";
    return result;
  }
  image->swap(work);
  result.outcome = HiveRecovery::kRecovered;
  result.entries = applied;
  return result;
}
