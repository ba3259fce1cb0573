/*
 * Serializes a Payload into the byte layout ParsePayload reads: each integer as four little-endian
 * bytes, each text as its byte length followed by its bytes. WritePayload writes the threat count
 * and records, then for each section in index order D, C, B, A, E its checksum count, entries,
 * item count and items, then the trailer as is.
 */
#include "db/payload_writer.h"

// Low byte first whatever the host's byte order: 0x01020304 is appended as 04 03 02 01.
void PayloadWriter::U32(uint32_t v) {
  char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
               static_cast<char>(v >> 24)};
  out_->append(b, 4);
}

void PayloadWriter::I32(int32_t v) { U32(static_cast<uint32_t>(v)); }

void PayloadWriter::Text(std::string_view text) {
  U32(static_cast<uint32_t>(text.size()));
  out_->append(text.data(), text.size());
}

void PayloadWriter::Threat(const ThreatRecord& t) {
  I32(t.level);
  I32(t.confirm);
  Text(t.description);
  Text(t.name);
  Text(t.url);
  Text(t.text4);
  Text(t.text5);
}

void PayloadWriter::ChecksumEntry(std::string_view key, uint32_t record_number) {
  Text(key);
  U32(record_number);
}

void PayloadWriter::Item(uint32_t name_hash, uint32_t record_number, std::string_view checksum,
                         std::string_view path) {
  U32(name_hash);
  U32(record_number);
  Text(checksum);
  Text(path);
}

std::string WritePayload(const Payload& payload) {
  std::string out;
  PayloadWriter w(&out);
  w.U32(static_cast<uint32_t>(payload.threats.size()));
  for (const ThreatRecord& t : payload.threats) w.Threat(t);
  for (const PayloadSectionData& s : payload.sections) {
    w.U32(static_cast<uint32_t>(s.checksums.size()));
    for (const PayloadChecksumEntry& c : s.checksums) w.ChecksumEntry(c.key, c.record_number);
    w.U32(static_cast<uint32_t>(s.items.size()));
    for (const PayloadItem& i : s.items) w.Item(i.name_hash, i.record_number, i.checksum, i.path);
  }
  // No length precedes the trailer; whatever follows section E is read back as the trailer.
  out += payload.trailer;
  return out;
}
