// Reads the decoded threat payload: the threat records and the five item
// sections. The parse calls a visitor for every piece as it goes, so callers
// build what they need without an intermediate copy.
#ifndef QX_DB_PAYLOAD_READER_H_
#define QX_DB_PAYLOAD_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/threat_record.h"

// The five item sections in file order, named by the index they fill.
enum PayloadSection { kSectionD = 0, kSectionC = 1, kSectionB = 2, kSectionA = 3, kSectionE = 4 };
constexpr int kPayloadSectionCount = 5;
// 'D', 'C', 'B', 'A', 'E'.
char PayloadSectionLetter(int section);

// A threat record as stored. Texts are views into the payload, already cut
// at an embedded zero byte.
struct PayloadThreatView {
  int32_t level = 0;
  int32_t confirm = 0;
  std::string_view description, name, url, text4, text5;
};

struct PayloadItemView {
  size_t offset = 0;       // where the item starts in the payload
  uint32_t name_hash = 0;  // as stored
  uint32_t record_number = 0;
  std::string_view checksum;
  std::string_view path;  // unexpanded, as stored
};

// Receives the pieces of a payload in file order. Each call returns false to
// stop the parse; the reader then fails with StopReason().
class PayloadVisitor {
 public:
  virtual ~PayloadVisitor() = default;
  // offset: where the piece starts in the payload.
  virtual bool OnThreatCount(uint32_t count) { return true; }
  virtual bool OnThreat(uint32_t record_number, const PayloadThreatView& threat, size_t offset) {
    return true;
  }
  virtual bool OnChecksumCount(PayloadSection section, uint32_t count) { return true; }
  virtual bool OnChecksumEntry(PayloadSection section, std::string_view key,
                               uint32_t record_number) {
    return true;
  }
  virtual bool OnItemCount(PayloadSection section, uint32_t count) { return true; }
  virtual bool OnItem(PayloadSection section, const PayloadItemView& item) { return true; }
  // offset: just past the section.
  virtual bool OnSectionEnd(PayloadSection section, size_t offset) { return true; }
  // The bytes after the fifth section (often none); the loader ignores them.
  virtual void OnTrailer(std::string_view bytes) {}
  virtual std::string StopReason() const { return "the parse was stopped"; }
};

// Parses data[0..size). Returns false with a one-line reason in *error when
// the payload ends early, a length runs past its end, or the visitor stops.
// A count is never trusted for an allocation: callers that reserve may rely on
// count <= (remaining bytes) / (smallest encoding of one element).
bool ParsePayload(std::string_view payload, PayloadVisitor* visitor, std::string* error);

// For a part read twice (a loader's two passes): what the first parse saw
// spares the second one looking into every text.
struct TextCuts {
  size_t count = 0;            // out: texts cut at a zero byte
  bool known_none = false;     // in: none is (or no text is used); texts are taken whole
};

// ParsePayload for one part, so that parts can be read apart (and at the same
// time): the threat count and records from the start, or one section from
// offset at (where the part before it ended). *end receives the offset just
// past the part. A null visitor skips the part: every count and length is
// checked as in a full parse, but no text is looked into.
bool ParsePayloadThreats(std::string_view payload, PayloadVisitor* visitor, size_t* end,
                         std::string* error, TextCuts* cuts = nullptr);
bool ParsePayloadSection(std::string_view payload, PayloadSection section, size_t at,
                         PayloadVisitor* visitor, size_t* end, std::string* error,
                         TextCuts* cuts = nullptr);
// A run of count items of a section, the first of them (number first in the
// section) at offset at, as an earlier parse of the section found them; the
// visitor sees OnItem only. For reading one section's items in pieces.
bool ParsePayloadItems(std::string_view payload, PayloadSection section, size_t at,
                       uint32_t first, uint32_t count, PayloadVisitor* visitor, size_t* end,
                       std::string* error, TextCuts* cuts = nullptr);

// The whole payload as plain data, for tools and tests.
struct PayloadChecksumEntry {
  std::string key;
  uint32_t record_number = 0;
};
struct PayloadItem {
  uint32_t name_hash = 0;
  uint32_t record_number = 0;
  std::string checksum;
  std::string path;
};
struct PayloadSectionData {
  std::vector<PayloadChecksumEntry> checksums;
  std::vector<PayloadItem> items;
};
struct Payload {
  std::vector<ThreatRecord> threats;
  PayloadSectionData sections[kPayloadSectionCount];  // indexed by PayloadSection
  std::string trailer;
};

bool ReadPayload(std::string_view payload, Payload* out, std::string* error);

// Deciphers (database key) and decompresses a vizuz.dat image through the
// codec stream bound from library_folder ("" for the program folder).
bool DecodeDatabaseImage(std::string_view image, std::string* payload, std::string* error,
                         const std::string& library_folder = "");

#endif  // QX_DB_PAYLOAD_READER_H_
