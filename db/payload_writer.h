// Writes a threat payload in the layout the reader parses, and encodes it
// into a vizuz.dat image; for the database tool, tests and benchmarks.
#ifndef QX_DB_PAYLOAD_WRITER_H_
#define QX_DB_PAYLOAD_WRITER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "db/payload_reader.h"

// Appends payload pieces to a byte string, for callers that stream.
class PayloadWriter {
 public:
  explicit PayloadWriter(std::string* out) : out_(out) {}
  void U32(uint32_t v);
  void I32(int32_t v);
  void Text(std::string_view text);
  void Threat(const ThreatRecord& t);
  void ChecksumEntry(std::string_view key, uint32_t record_number);
  void Item(uint32_t name_hash, uint32_t record_number, std::string_view checksum,
            std::string_view path);

 private:
  std::string* out_;
};

// The whole payload: count, records, sections D, C, B, A, E, then trailer.
std::string WritePayload(const Payload& payload);

// Compresses, then enciphers with the database key, through the codec stream
// bound from library_folder ("" for the program folder). The image holds only
// the enciphered data (no header), as the loader expects.
bool EncodeDatabaseImage(std::string_view payload, std::string* image, std::string* error,
                         const std::string& library_folder = "");

#endif  // QX_DB_PAYLOAD_WRITER_H_
