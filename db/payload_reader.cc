/*
 * Decodes a payload made of little-endian 32-bit numbers and length-prefixed texts: a threat list,
 * then kPayloadSectionCount sections of checksum entries and items, then trailing bytes. Parser
 * walks it with one position, checks the bounds of each read, and hands views into the payload to
 * a PayloadVisitor; when the visitor returns false, the parse stops with the visitor's own reason.
 * The public entry points either run the whole payload or parse one part from a given byte, so a
 * caller can split the work. Collector is the visitor that copies everything into a Payload.
 */
#include "db/payload_reader.h"

#include <cstring>

#include "base/find_byte.h"

namespace {

#if defined(__GNUC__)
// Keeps the error builders out of the inlined reads, so the path taken on success stays small.
#define QX_COLD __attribute__((noinline, cold))
#else
#define QX_COLD
#endif

// Smallest encodings, for checking counts against the bytes left.
constexpr size_t kMinThreatSize = 4 + 4 + 5 * 4;
// A checksum entry needs at least a key length and a record number; an item needs two numbers and
// two text lengths, with every text empty.
constexpr size_t kMinChecksumEntrySize = 4 + 4;
constexpr size_t kMinItemSize = 4 + 4 + 4 + 4;

// Reads forward from pos_, which never passes size_ once a read has checked its bytes. Every
// failure writes error_ and returns false, each caller passes that straight up, and so the first
// fault ends the parse.
class Parser {
 public:
  // A null visitor skips: the parse checks every count and length as usual
  // but looks inside no text and reports nothing.
  Parser(std::string_view payload, size_t at, PayloadVisitor* visitor, std::string* error)
      : data_(payload.data()), size_(payload.size()), pos_(at), visitor_(visitor), error_(error) {}

  // The trailer is whatever lies past the last section, possibly nothing.
  bool Run() {
    if (!Threats()) return false;
    for (int s = 0; s < kPayloadSectionCount; ++s)
      if (!Section(static_cast<PayloadSection>(s))) return false;
    if (visitor_) visitor_->OnTrailer(std::string_view(data_ + pos_, size_ - pos_));
    return true;
  }

  bool Threats() {
    // A start past the end is reported here rather than left to U32, where size_ - pos_ would wrap
    // around.
    if (pos_ > size_) return Beyond();
    uint32_t count = 0;
    if (!U32(&count, "the threat count")) return false;
    // Checked before the visitor sees the count, so a count the remaining bytes cannot hold is
    // refused before any reserve: with 100 bytes left, 100 / 28 allows at most 3 threats, so a
    // count of 4 fails.
    if (!CountFits(count, kMinThreatSize, "threat count")) return false;
    if (visitor_ && !visitor_->OnThreatCount(count)) return Stopped();
    for (uint32_t i = 0; i < count; ++i)
      if (!Threat(i)) return false;
    return true;
  }

  bool Section(PayloadSection s) {
    if (pos_ > size_) return Beyond();
    // Set before the first read, so every error from here on names the section.
    section_ = s;
    uint32_t count = 0;
    if (!U32(&count, "the checksum entry count")) return false;
    if (!CountFits(count, kMinChecksumEntrySize, "checksum entry count")) return false;
    if (visitor_ && !visitor_->OnChecksumCount(s, count)) return Stopped();
    for (uint32_t i = 0; i < count; ++i) {
      std::string_view key;
      uint32_t record = 0;
      if (!Text(&key, "the key", "checksum entry", i) ||
          !U32(&record, "the record number", "checksum entry", i))
        return false;
      if (visitor_ && !visitor_->OnChecksumEntry(s, key, record)) return Stopped();
    }
    if (!U32(&count, "the item count")) return false;
    if (!CountFits(count, kMinItemSize, "item count")) return false;
    if (visitor_ && !visitor_->OnItemCount(s, count)) return Stopped();
    // The same routine that ParsePayloadItems runs for part of a section, reading from the current
    // position.
    if (!Items(0, count)) return false;
    if (visitor_ && !visitor_->OnSectionEnd(s, pos_)) return Stopped();
    // Back to no section, so that later errors carry no section suffix.
    section_ = -1;
    return true;
  }

  // Items first to first + count of the section, from the position.
  bool Items(uint32_t first, uint32_t count) {
    const PayloadSection s = static_cast<PayloadSection>(section_);
    // Comparing the difference keeps the loop right when first + count wraps past 2^32: first
    // 0xFFFFFFFF with count 2 visits items 0xFFFFFFFF and 0, then stops when the difference
    // reaches 2.
    for (uint32_t i = first; i - first < count; ++i) {
      PayloadItemView item;
      // The byte where the item's name hash begins, passed on to the visitor.
      item.offset = pos_;
      if (!U32(&item.name_hash, "the name hash", "item", i) ||
          !U32(&item.record_number, "the record number", "item", i) ||
          !Text(&item.checksum, "the checksum", "item", i) ||
          !Text(&item.path, "the path", "item", i))
        return false;
      if (visitor_ && !visitor_->OnItem(s, item)) return Stopped();
    }
    return true;
  }

  // Lets a run of items be parsed without Section, so that errors and OnItem still name the
  // section.
  void EnterSection(PayloadSection s) { section_ = s; }

  size_t Position() const { return pos_; }
  size_t TextsCut() const { return texts_cut_; }
  // Texts are known to hold no zero byte: taken whole, not looked into.
  void TakeTextsWhole() { texts_whole_ = true; }

 private:
  bool Threat(uint32_t number) {
    // The threat's first byte, given to OnThreat once all its fields are read.
    size_t start = pos_;
    PayloadThreatView t;
    uint32_t v = 0;
    if (!U32(&v, "the danger level", "threat", number)) return false;
    // The stored bits are reinterpreted as a signed value.
    t.level = static_cast<int32_t>(v);
    if (!U32(&v, "the confirm flag", "threat", number)) return false;
    t.confirm = static_cast<int32_t>(v);
    if (!Text(&t.description, "the description", "threat", number) ||
        !Text(&t.name, "the name", "threat", number) ||
        !Text(&t.url, "the url", "threat", number) ||
        !Text(&t.text4, "text 4", "threat", number) ||
        !Text(&t.text5, "text 5", "threat", number))
      return false;
    if (visitor_ && !visitor_->OnThreat(number, t, start)) return Stopped();
    return true;
  }

  // The reads run for every field of a million items: kept small enough to
  // be inlined, with their failures out of line.
  bool U32(uint32_t* v, const char* what, const char* of = nullptr, uint32_t number = 0) {
    // Relies on pos_ <= size_, which every caller keeps. The bytes are assembled lowest first, so
    // the layout is little-endian whatever the host.
    if (size_ - pos_ < 4) return EndsInside(what, of, number);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data_ + pos_);
    *v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    pos_ += 4;
    return true;
  }

  // A text is cut at its first zero byte; the parse goes on after all L bytes.
  bool Text(std::string_view* text, const char* what, const char* of, uint32_t number) {
    uint32_t len = 0;
    if (!U32(&len, what, of, number)) return false;
    // Compared with the bytes left rather than pos_ + len, so a huge length cannot overflow the
    // sum.
    if (len > size_ - pos_) return TooLong(len, what, of, number);
    const char* p = data_ + pos_;
    // The text is searched only when a visitor will see it and the caller has not promised it
    // holds no zero byte; a skip reads just the length.
    const char* zero = visitor_ && !texts_whole_ ? FindByte(p, len, '\0') : nullptr;
    *text = std::string_view(p, zero ? static_cast<size_t>(zero - p) : len);
    // Counts the texts that held a zero byte, for the caller's TextCuts.
    if (zero) ++texts_cut_;
    pos_ += len;
    return true;
  }

  QX_COLD bool EndsInside(const char* what, const char* of, uint32_t number) {
    *error_ = "the payload ends at byte " + std::to_string(size_) + " inside " +
              Where(what, of, number);
    return false;
  }

  QX_COLD bool TooLong(uint32_t len, const char* what, const char* of, uint32_t number) {
    *error_ = "the length " + std::to_string(len) + " of " + Where(what, of, number) +
              " at byte " + std::to_string(pos_ - 4) + " exceeds the " +
              std::to_string(size_ - pos_) + " bytes left";
    return false;
  }

  bool CountFits(uint32_t count, size_t min_size, const char* what) {
    // Division rather than count * min_size, which could overflow.
    if (count <= (size_ - pos_) / min_size) return true;
    *error_ = "the " + std::string(what) + " " + std::to_string(count) + " at byte " +
              std::to_string(pos_ - 4) + InSection() + " needs more than the " +
              std::to_string(size_ - pos_) + " bytes left";
    return false;
  }

  std::string Where(const char* what, const char* of, uint32_t number) const {
    std::string w = what;
    if (of) w += std::string(" of ") + of + " " + std::to_string(number);
    return w + InSection();
  }

  std::string InSection() const {
    if (section_ < 0) return "";
    return std::string(" in section ") + PayloadSectionLetter(section_);
  }

  bool Beyond() {
    *error_ = "a part of the payload was looked for at byte " + std::to_string(pos_) +
              " beyond its end at byte " + std::to_string(size_);
    return false;
  }

  bool Stopped() {
    *error_ = visitor_->StopReason();
    return false;
  }

  const char* data_;
  size_t size_;
  size_t pos_;
  int section_ = -1;
  size_t texts_cut_ = 0;
  bool texts_whole_ = false;
  PayloadVisitor* visitor_;
  std::string* error_;
};

// Collects everything into a Payload.
class Collector : public PayloadVisitor {
 public:
  explicit Collector(Payload* out) : out_(out) {}
  bool OnThreatCount(uint32_t count) override {
    // The count has passed CountFits, so this reservation stays within what the payload's size
    // allows.
    out_->threats.reserve(count);
    return true;
  }
  bool OnThreat(uint32_t, const PayloadThreatView& t, size_t) override {
    // The views point into the payload, so each text is copied into an owning string.
    ThreatRecord r;
    r.level = t.level;
    r.confirm = t.confirm;
    r.description = std::string(t.description);
    r.name = std::string(t.name);
    r.url = std::string(t.url);
    r.text4 = std::string(t.text4);
    r.text5 = std::string(t.text5);
    out_->threats.push_back(std::move(r));
    return true;
  }
  bool OnChecksumCount(PayloadSection s, uint32_t count) override {
    out_->sections[s].checksums.reserve(count);
    return true;
  }
  bool OnChecksumEntry(PayloadSection s, std::string_view key, uint32_t record) override {
    out_->sections[s].checksums.push_back({std::string(key), record});
    return true;
  }
  bool OnItemCount(PayloadSection s, uint32_t count) override {
    out_->sections[s].items.reserve(count);
    return true;
  }
  bool OnItem(PayloadSection s, const PayloadItemView& item) override {
    out_->sections[s].items.push_back(
        {item.name_hash, item.record_number, std::string(item.checksum), std::string(item.path)});
    return true;
  }
  void OnTrailer(std::string_view bytes) override { out_->trailer = std::string(bytes); }

 private:
  Payload* out_;
};

}  // namespace

char PayloadSectionLetter(int section) {
  // Section 0 prints as D and section 4 as E; any other number prints as '?'.
  static const char kLetters[] = "DCBAE";
  return section >= 0 && section < kPayloadSectionCount ? kLetters[section] : '?';
}

bool ParsePayload(std::string_view payload, PayloadVisitor* visitor, std::string* error) {
  std::string ignored;
  // A null error is redirected to a local string, so the parser always has a place to write its
  // message.
  Parser parser(payload, 0, visitor, error ? error : &ignored);
  return parser.Run();
}

bool ParsePayloadThreats(std::string_view payload, PayloadVisitor* visitor, size_t* end,
                         std::string* error, TextCuts* cuts) {
  std::string ignored;
  Parser parser(payload, 0, visitor, error ? error : &ignored);
  // With the caller's word that no text holds a zero byte, texts are taken whole without a search.
  if (cuts && cuts->known_none) parser.TakeTextsWhole();
  const bool ok = parser.Threats();
  // Reported even on failure, counting the texts read before the fault.
  if (cuts) cuts->count = parser.TextsCut();
  if (!ok) return false;
  *end = parser.Position();
  return true;
}

bool ParsePayloadSection(std::string_view payload, PayloadSection section, size_t at,
                         PayloadVisitor* visitor, size_t* end, std::string* error,
                         TextCuts* cuts) {
  std::string ignored;
  Parser parser(payload, at, visitor, error ? error : &ignored);
  if (cuts && cuts->known_none) parser.TakeTextsWhole();
  const bool ok = parser.Section(section);
  if (cuts) cuts->count = parser.TextsCut();
  if (!ok) return false;
  *end = parser.Position();
  return true;
}

bool ParsePayloadItems(std::string_view payload, PayloadSection section, size_t at,
                       uint32_t first, uint32_t count, PayloadVisitor* visitor, size_t* end,
                       std::string* error, TextCuts* cuts) {
  std::string ignored;
  Parser parser(payload, at, visitor, error ? error : &ignored);
  if (cuts && cuts->known_none) parser.TakeTextsWhole();
  // Items does not check its start, so a start past the end is refused here, before U32 could
  // compute a wrapped count of bytes.
  if (at > payload.size()) {
    *(error ? error : &ignored) = "a run of items was looked for beyond the payload";
    return false;
  }
  // Errors and OnItem name this section; its checksum entries and counts are not read.
  parser.EnterSection(section);
  const bool ok = parser.Items(first, count);
  if (cuts) cuts->count = parser.TextsCut();
  if (!ok) return false;
  *end = parser.Position();
  return true;
}

bool ReadPayload(std::string_view payload, Payload* out, std::string* error) {
  *out = Payload();
  Collector collector(out);
  return ParsePayload(payload, &collector, error);
}
