// Recovery of a registry hive from its transaction logs, as Windows does at
// its next start: when the hive's header says a write was not finished, the
// log entries written since are applied to a copy of the hive's bytes. Both
// log formats are read: the one of Windows 8.1 and later (log entries with
// their own sequence numbers and hashes) and the older one (a bitmap of
// dirty pages). Every byte of a hive and its logs is untrusted.
#ifndef QX_SCAN_HIVE_LOG_H_
#define QX_SCAN_HIVE_LOG_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The 32-bit word at a byte offset, little-endian; the caller checks bounds.
uint32_t HiveWord(std::string_view bytes, size_t at);

// The header checksum as Windows computes it over the first 508 bytes.
uint32_t HiveHeaderChecksum(std::string_view header);

// Whether the header of a hive image says its last write was not finished:
// sequence numbers that differ, or a wrong checksum.
bool HiveIsDirty(std::string_view image);

// Marvin32 of data with the seed the log entries use.
uint64_t HiveLogHash(std::string_view data);

struct HiveRecovery {
  enum Outcome {
    kClean,          // the hive needs no logs
    kRecovered,      // the logs were applied
    kNotRecovered,   // dirty, but no log holds what it lacks: the image is as found
  };
  Outcome outcome = kClean;
  uint32_t entries = 0;  // log entries (or old-format logs) applied
  std::string why;       // for kNotRecovered: the reason, for a line on standard error
};

// Applies the logs (the bytes of .LOG1 and .LOG2, in that order; an empty
// one is no log) to image when it is dirty. On kRecovered image holds the
// recovered hive with equal sequence numbers and a sound checksum; on any
// other outcome it is unchanged. Linear in the sizes of the image and logs;
// the image never grows past max_size.
HiveRecovery RecoverHiveFromLogs(std::string* image, const std::vector<std::string>& logs,
                                 uint64_t max_size);

#endif  // QX_SCAN_HIVE_LOG_H_
