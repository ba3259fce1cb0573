// The transaction log reader: any bytes as a hive and its two logs, the
// hive then recovered as the offline rescue recovers a dirty one. The input
// is two 32-bit lengths (the hive's, the first log's), then the hive, the
// first log and the second.
#include <cstddef>
#include <cstdint>
#include <string>

#include "scan/hive_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t hive_size = HiveWord(input, 0);
  size_t log_size = HiveWord(input, 4);
  input.remove_prefix(8);
  hive_size = hive_size < input.size() ? hive_size : input.size();
  std::string image(input.substr(0, hive_size));
  input.remove_prefix(hive_size);
  log_size = log_size < input.size() ? log_size : input.size();
  std::vector<std::string> logs = {std::string(input.substr(0, log_size)), std::string(input.substr(log_size))};
  // A small ceiling keeps the fuzzer's runs short; the reader's checks are
  // the same for any.
  const std::string before = image;
  HiveRecovery result = RecoverHiveFromLogs(&image, logs, uint64_t{1} << 24);
  if (result.outcome != HiveRecovery::kRecovered && image != before) __builtin_trap();
  if (result.outcome == HiveRecovery::kRecovered && HiveIsDirty(image)) __builtin_trap();
  return 0;
}
