// The ignore list: findings the user declared harmless, kept in memory by
// the CRC-32 of their paths and stored enciphered in ignorelist.dat.
#ifndef QX_VAULT_IGNORE_LIST_H_
#define QX_VAULT_IGNORE_LIST_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "scan/ignore_check.h"

class Env;
struct ThreatRecord;

// One stored entry, 5892 bytes in this exact layout (integers little-endian,
// texts zero-terminated and zero-filled after the terminator).
struct IgnoreEntry {
  static constexpr size_t kSize = 5892;

  char path[1024] = {};
  char name[512] = {};
  char description[4096] = {};
  char url[248] = {};
  int32_t danger = 0;  // the threat's level
  uint32_t crc = 0;    // CRC-32 of the path's bytes
  int32_t kind = 0;    // item kind 0 to 6

  std::string_view Path() const;
  std::string_view Name() const;
  std::string_view Description() const;
  std::string_view Url() const;

  // The record's 5892 bytes as stored, and back. FromBytes takes up to 5892
  // bytes (a shorter record is zero-filled) and gives every text field a
  // terminator in its last byte, so a damaged record cannot overrun it.
  std::string ToBytes() const;
  static IgnoreEntry FromBytes(std::string_view bytes);
};

// Builds the entry for a finding: path, the threat's name, description, URL
// and level, the kind, and the CRC of the path as stored. Texts longer than
// their field are cut at a character boundary and keep their terminator.
IgnoreEntry MakeIgnoreEntry(std::string_view path, int kind, const ThreatRecord& threat);

// The outcomes of reading ignorelist.dat.
enum class IgnoreLoadResult {
  kLoaded,        // the file's entries are in the list
  kMissing,       // no file (or none readable): the list is empty
  kWrongVersion,  // the header's version is not 1.0: the file has been deleted,
                  // the caller shows message 139 and ends the program
};

// An ignorelist.dat image, read without touching any file; entries come in
// file order. A block whose length is whole but whose data does not decode is
// skipped and the reading goes on (kOk). A block cut short by the end of the
// data ends the reading with kCutShort: the entries before it are kept and
// nothing past the data is read. kCodecUnavailable: the image has blocks but
// the codec libraries could not be bound.
enum class IgnoreImageStatus { kOk, kWrongVersion, kCutShort, kCodecUnavailable };
// *skipped_blocks, when given, counts the blocks passed over.
IgnoreImageStatus ReadIgnoreImage(std::string_view image, std::vector<IgnoreEntry>* entries,
                                  const std::string& library_folder = "",
                                  size_t* skipped_blocks = nullptr);
// The image of a list of entries; false when the codec cannot encode.
bool WriteIgnoreImage(const std::vector<const IgnoreEntry*>& entries, std::string* image,
                      const std::string& library_folder = "");

// The scan thread asks isIgnored while the user interface thread may add
// or remove entries (the ignore list dialog opens during a scan): changes
// take the list's lock exclusively, isIgnored shares it. Everything else is
// for the user interface thread alone.
class CIgnoreList : public IgnoreCheck {
 public:
  using Map = std::multimap<uint32_t, IgnoreEntry>;

  // The list of <program folder>ignorelist.dat, or of another file; the codec
  // libraries are bound from library_folder ("" for the program folder).
  explicit CIgnoreList(Env* env = nullptr, std::string file = std::string(),
                       std::string library_folder = std::string());

  // Replaces the contents with the file's entries (see IgnoreLoadResult).
  IgnoreLoadResult load();
  // Writes the whole list through a temporary file put in place only when
  // complete; false (the old file kept, the list unchanged in memory) when
  // the file cannot be written or the codec cannot encode, or when the file
  // was not read to its end (see keeps_file()).
  bool save();
  // True when load() found a file it could not read to its end (cut short,
  // locked, no codec libraries): save() then leaves it alone, so that it
  // cannot replace entries the list never saw.
  bool keeps_file() const { return keep_file_; }

  // Inserts the entry beside any with the same CRC, then saves; returns what
  // save() returned.
  bool add(const IgnoreEntry& entry);
  // Inserts without saving, for filling the list in bulk before one save().
  void insert(const IgnoreEntry& entry);

  // True when an entry with the CRC of the path's bytes carries the same path
  // without regard to case. Compares only with the entries of that CRC.
  bool isIgnored(std::string_view path) const override;

  // Removes every entry for the path, then saves, when all entries with the
  // path's CRC carry that path (without regard to case); removes nothing
  // when another path shares the CRC. Returns whether entries were removed.
  bool remove(std::string_view path);

  // Entries by ascending CRC, insertion order for equal CRCs.
  Map::const_iterator begin() const { return entries_.begin(); }
  Map::const_iterator end() const { return entries_.end(); }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  const std::string& file() const { return file_; }

 private:
  Env* env_;
  mutable std::shared_mutex mu_;  // guards entries_ against the scan's reads
  std::string file_;
  std::string library_folder_;
  Map entries_;
  // Set when an existing file could not be read to its end (a lock, missing
  // codec libraries, a block cut short).
  bool keep_file_ = false;
};

#endif  // QX_VAULT_IGNORE_LIST_H_
