#include "vault/ignore_list.h"

#include <cstddef>
#include <cstring>
#include <memory>

#include "base/crc32.h"
#include "base/env.h"
#include "base/text.h"
#include "db/codec_keys.h"
#include "db/codec_stream.h"
#include "db/threat_record.h"
#include "vault/text_field.h"

static_assert(sizeof(IgnoreEntry) == IgnoreEntry::kSize, "an ignore entry is 5892 bytes");
static_assert(offsetof(IgnoreEntry, path) == 0 && offsetof(IgnoreEntry, name) == 1024 &&
                  offsetof(IgnoreEntry, description) == 1536 &&
                  offsetof(IgnoreEntry, url) == 5632 && offsetof(IgnoreEntry, danger) == 5880 &&
                  offsetof(IgnoreEntry, crc) == 5884 && offsetof(IgnoreEntry, kind) == 5888,
              "the ignore entry's offsets are a file format");

namespace {

constexpr size_t kHeaderSize = 144;
// The version 1.0 as a little-endian IEEE-754 float, then the signature.
constexpr char kVersion[4] = {0x00, 0x00, static_cast<char>(0x80), 0x3F};
constexpr char kSignature[] = "IGNORELST";

void PutU32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i));
}

uint32_t GetU32(const char* p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return v;
}

std::unique_ptr<CCodecStream> MakeStream(const std::string& library_folder, int32_t direction) {
  auto stream = library_folder.empty() ? std::make_unique<CCodecStream>()
                                       : std::make_unique<CCodecStream>(library_folder);
  stream->SetKey(kIgnoreListKey);
  stream->SetOptions(std::string(), 1, 1);
  stream->SetDirection(direction);
  stream->Rewind();
  return stream;
}

// Decodes one block into *entry. The first block of a file may end with the
// rest of the codec header (see WriteIgnoreImage); the codec ignores bytes
// after the data it enciphered.
bool DecodeBlock(CCodecStream* stream, const char* data, size_t n, IgnoreEntry* entry) {
  bool ok = stream->Process(data, n);
  if (!ok) {
    // A refused block writes nothing, but leave the output as empty as a
    // good one does, for the blocks that follow.
    stream->Truncate();
    stream->Rewind();
    return false;
  }
  stream->Rewind();
  char record[IgnoreEntry::kSize] = {};
  int64_t got = stream->ReadOut(record, sizeof record);
  stream->Truncate();
  stream->Rewind();
  *entry = IgnoreEntry::FromBytes(std::string_view(record, got > 0 ? static_cast<size_t>(got) : 0));
  return true;
}

}  // namespace

std::string_view IgnoreEntry::Path() const { return FieldText(path, sizeof path); }
std::string_view IgnoreEntry::Name() const { return FieldText(name, sizeof name); }
std::string_view IgnoreEntry::Description() const {
  return FieldText(description, sizeof description);
}
std::string_view IgnoreEntry::Url() const { return FieldText(url, sizeof url); }

std::string IgnoreEntry::ToBytes() const {
  std::string bytes(kSize, '\0');
  char* p = &bytes[0];
  std::memcpy(p + offsetof(IgnoreEntry, path), path, sizeof path);
  std::memcpy(p + offsetof(IgnoreEntry, name), name, sizeof name);
  std::memcpy(p + offsetof(IgnoreEntry, description), description, sizeof description);
  std::memcpy(p + offsetof(IgnoreEntry, url), url, sizeof url);
  PutU32(p + offsetof(IgnoreEntry, danger), static_cast<uint32_t>(danger));
  PutU32(p + offsetof(IgnoreEntry, crc), crc);
  PutU32(p + offsetof(IgnoreEntry, kind), static_cast<uint32_t>(kind));
  return bytes;
}

IgnoreEntry IgnoreEntry::FromBytes(std::string_view bytes) {
  char record[kSize] = {};
  std::memcpy(record, bytes.data(), bytes.size() < kSize ? bytes.size() : kSize);
  IgnoreEntry e;
  std::memcpy(e.path, record + offsetof(IgnoreEntry, path), sizeof e.path - 1);
  std::memcpy(e.name, record + offsetof(IgnoreEntry, name), sizeof e.name - 1);
  std::memcpy(e.description, record + offsetof(IgnoreEntry, description), sizeof e.description - 1);
  std::memcpy(e.url, record + offsetof(IgnoreEntry, url), sizeof e.url - 1);
  e.danger = static_cast<int32_t>(GetU32(record + offsetof(IgnoreEntry, danger)));
  e.crc = GetU32(record + offsetof(IgnoreEntry, crc));
  e.kind = static_cast<int32_t>(GetU32(record + offsetof(IgnoreEntry, kind)));
  return e;
}

IgnoreEntry MakeIgnoreEntry(std::string_view path, int kind, const ThreatRecord& threat) {
  IgnoreEntry e;
  CopyToField(path, e.path, sizeof e.path);
  CopyToField(threat.name, e.name, sizeof e.name);
  CopyToField(threat.description, e.description, sizeof e.description);
  CopyToField(threat.url, e.url, sizeof e.url);
  e.danger = threat.level;
  e.kind = kind;
  e.crc = Crc32(e.Path());
  return e;
}

IgnoreImageStatus ReadIgnoreImage(std::string_view image, std::vector<IgnoreEntry>* entries,
                                  const std::string& library_folder, size_t* skipped_blocks) {
  entries->clear();
  size_t skipped = 0;
  if (skipped_blocks == nullptr) skipped_blocks = &skipped;
  *skipped_blocks = 0;
  // Only the version is checked; the signature is not.
  if (image.size() < sizeof kVersion || std::memcmp(image.data(), kVersion, sizeof kVersion) != 0)
    return IgnoreImageStatus::kWrongVersion;
  if (image.size() <= kHeaderSize) return IgnoreImageStatus::kOk;

  std::unique_ptr<CCodecStream> stream = MakeStream(library_folder, CCodecStream::kDecode);
  if (!stream->IsBound()) return IgnoreImageStatus::kCodecUnavailable;
  size_t pos = kHeaderSize;
  while (pos < image.size()) {
    size_t left = image.size() - pos;
    if (left < 4) return IgnoreImageStatus::kCutShort;
    uint32_t length = GetU32(image.data() + pos);
    pos += 4;
    left -= 4;
    if (length > left) return IgnoreImageStatus::kCutShort;
    // A block that does not decode is passed over: its length still says
    // where the next one starts.
    IgnoreEntry entry;
    if (DecodeBlock(stream.get(), image.data() + pos, length, &entry)) entries->push_back(entry);
    else ++*skipped_blocks;
    pos += length;
  }
  return IgnoreImageStatus::kOk;
}

bool WriteIgnoreImage(const std::vector<const IgnoreEntry*>& entries, std::string* image,
                      const std::string& library_folder) {
  std::string out(kHeaderSize, '\0');
  std::memcpy(&out[0], kVersion, sizeof kVersion);
  std::memcpy(&out[4], kSignature, sizeof kSignature - 1);
  if (!entries.empty()) {
    // The encode direction puts the codec header into the output, and the
    // first record is encoded over it from position 0: a record that encodes
    // shorter than the header leaves the header's tail in the first block.
    // Files in the field carry that tail, so it is kept.
    std::unique_ptr<CCodecStream> stream = MakeStream(library_folder, CCodecStream::kEncode);
    std::string block;
    for (const IgnoreEntry* entry : entries) {
      std::string record = entry->ToBytes();
      if (!stream->Process(record.data(), record.size())) return false;
      stream->Rewind();
      block.assign(stream->Length(), '\0');
      int64_t got = stream->ReadOut(&block[0], block.size());
      if (got != static_cast<int64_t>(block.size())) return false;
      char length[4];
      PutU32(length, static_cast<uint32_t>(block.size()));
      out.append(length, 4);
      out.append(block);
      stream->Truncate();
      stream->Rewind();
    }
  }
  *image = std::move(out);
  return true;
}

CIgnoreList::CIgnoreList(Env* env, std::string file, std::string library_folder)
    : env_(env ? env : Env::Default()),
      file_(std::move(file)),
      library_folder_(std::move(library_folder)) {
  if (file_.empty()) file_ = env_->ProgramFolder() + "ignorelist.dat";
}

IgnoreLoadResult CIgnoreList::load() {
  {
    std::unique_lock<std::shared_mutex> lock(mu_);
    entries_.clear();
  }
  keep_file_ = false;
  std::string image;
  if (!env_->ReadFileToString(file_, &image)) {
    // A file that is there but cannot be read stays untouched by save().
    keep_file_ = env_->FileExists(file_);
    return IgnoreLoadResult::kMissing;
  }
  std::vector<IgnoreEntry> loaded;
  switch (ReadIgnoreImage(image, &loaded, library_folder_)) {
    case IgnoreImageStatus::kWrongVersion:
      env_->RemoveFile(file_);
      return IgnoreLoadResult::kWrongVersion;
    case IgnoreImageStatus::kCodecUnavailable:
      keep_file_ = true;
      return IgnoreLoadResult::kLoaded;
    case IgnoreImageStatus::kCutShort:
      // The entries before the cut are used; the file keeps what follows
      // it for whoever can mend it.
      keep_file_ = true;
      break;
    case IgnoreImageStatus::kOk:
      break;
  }
  for (const IgnoreEntry& e : loaded) insert(e);
  return IgnoreLoadResult::kLoaded;
}

bool CIgnoreList::save() {
  if (keep_file_) return false;
  std::vector<const IgnoreEntry*> ordered;
  ordered.reserve(entries_.size());
  for (const auto& kv : entries_) ordered.push_back(&kv.second);
  std::string image;
  if (!WriteIgnoreImage(ordered, &image, library_folder_)) return false;
  return env_->WriteFileAtomically(file_, image);
}

void CIgnoreList::insert(const IgnoreEntry& entry) {
  // A multimap inserts at the end of the equal range: insertion order holds.
  std::unique_lock<std::shared_mutex> lock(mu_);
  entries_.emplace(entry.crc, entry);
}

bool CIgnoreList::add(const IgnoreEntry& entry) {
  insert(entry);
  return save();
}

bool CIgnoreList::isIgnored(std::string_view path) const {
  std::shared_lock<std::shared_mutex> lock(mu_);
  auto range = entries_.equal_range(Crc32(path));
  for (auto it = range.first; it != range.second; ++it)
    if (EqualsNoCase(it->second.Path(), path)) return true;
  return false;
}

bool CIgnoreList::remove(std::string_view path) {
  {
    std::unique_lock<std::shared_mutex> lock(mu_);
    auto range = entries_.equal_range(Crc32(path));
    if (range.first == range.second) return false;
    for (auto it = range.first; it != range.second; ++it)
      if (!EqualsNoCase(it->second.Path(), path)) return false;
    entries_.erase(range.first, range.second);
  }
  save();
  return true;
}
