// The JSON sources of quellix-db: the JSON parser, then the database and the
// ignore-list sources built from what parsed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "db/payload_reader.h"
#include "tools/quellix_db/db_source.h"
#include "vault/ignore_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  JsonValue source;
  std::string error;
  if (!ParseJson(std::string_view(reinterpret_cast<const char*>(data), size), &source, &error)) return 0;
  Payload payload;
  if (PayloadFromSource(source, &payload, &error)) PayloadToSource(payload);
  std::vector<IgnoreEntry> entries;
  if (IgnoreEntriesFromSource(source, &entries, &error)) IgnoreEntriesToSource(entries);
  return 0;
}
