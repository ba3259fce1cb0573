// HiveFile reads one registry hive file through libhivex, with the guards a
// hostile file needs: each key is reached from one parent only, lists are
// read within a budget linear in the file's size, and the first damage seen
// is kept as a reason instead of ending the scan. Opened for change, it
// deletes keys and values in its private copy and writes that out whole.
#ifndef QX_SCAN_POSIX_HIVE_FILE_H_
#define QX_SCAN_POSIX_HIVE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scan/registry_value_types.h"

// Hive offsets as libhivex names nodes and values; 0 is none.
using HiveOffset = size_t;


// Hive offsets are 32-bit: no hive is larger.
constexpr uint64_t kMaxHiveSize = uint64_t{1} << 31;

// Keys may not nest deeper than Windows lets them.
constexpr int kMaxKeyDepth = 512;

// Values larger than this are kept in pieces by newer hives; libhivex writes
// a value back in one piece, so it is not asked to write one this large (a
// value beside one is deleted in the hive's own cells instead).
constexpr size_t kMaxRewrittenValue = 16344;

struct HiveChild {
  std::string name;  // in the ANSI code page, see HiveNameToAnsi
  HiveOffset node = 0;
};

struct HiveValue {
  std::string name;  // "" for the default value
  HiveOffset value = 0;
};

class HiveFile {
 public:
  ~HiveFile();
  HiveFile(const HiveFile&) = delete;
  HiveFile& operator=(const HiveFile&) = delete;

  // Opens the hive at a host path; null with a reason when the file cannot
  // be read or is no hive. The file is only read, into a private copy, so
  // that nothing done here can change it and a hive that changes meanwhile
  // cannot fault the reader. display_name names it in reasons.
  static std::unique_ptr<HiveFile> Open(const std::string& host_path,
                                        const std::string& display_name, std::string* error);
  // The same over bytes already in memory (the fuzz target's input).
  static std::unique_ptr<HiveFile> OpenImage(const std::string& image,
                                             const std::string& display_name, std::string* error);
  // Bytes already in memory, to be changed by the calls below. The image
  // must have been found sound (CheckAll over OpenImage) first: the copy
  // has no guard zeros after it, as they would be written out with it.
  static std::unique_ptr<HiveFile> OpenForChange(const std::string& image,
                                                 const std::string& display_name,
                                                 std::string* error);

  HiveOffset Root() const { return root_; }
  const std::string& DisplayName() const { return display_name_; }

  // The sub-keys of a node in the hive's order, without the ones that do
  // not name node as their parent, the hive's root, the second of two
  // entries of one key and the second of two names that differ only in
  // letter case. A list that cannot be read gives what was read before it
  // (nothing) and marks the hive damaged.
  void Children(HiveOffset node, std::vector<HiveChild>* children);
  // The values of a node, the second of two names that differ only in
  // letter case left out.
  void Values(HiveOffset node, std::vector<HiveValue>* values);
  // A value's type and its bytes, text types converted to the ANSI code
  // page; false when it cannot be read.
  bool ReadValue(HiveOffset value, int* type, std::string* data);

  // The sub-key named by a path below node ("Software\\Vendor"), each
  // part matched without regard to letter case; 0 when there is none.
  HiveOffset Find(HiveOffset node, const std::string& path);
  // Reads every key, value list and value; true when no damage was seen.
  bool CheckAll();

  // Changes, for a hive opened for change; false with a reason on failure,
  // after which the copy may be half changed and must not be written.
  // Whether DeleteKey can delete the key at node: libhivex converts every
  // name below it as it goes and stops half way at one it cannot. False
  // with a reason, nothing changed.
  bool Deletable(HiveOffset node, std::string* error);
  // Deletes a key with all its values and sub-keys (not the root).
  bool DeleteKey(HiveOffset node, std::string* error);
  // Deletes the values named name (any letter case) of a key: the others
  // are written back as they were and read back to be sure. *found is
  // false, and nothing changed, when the key has no such value.
  bool DeleteValue(HiveOffset node, const std::string& name, bool* found, std::string* error);
  // Writes the whole changed hive over the file open at fd.
  bool WriteTo(int fd, std::string* error);

  // The first damage seen; empty while none was.
  const std::string& Damage() const { return damage_; }
  void MarkDamaged(const std::string& reason);

 private:
  HiveFile() = default;
  static std::unique_ptr<HiveFile> FromImage(const std::string& image,
                                             const std::string& display_name, bool writable,
                                             std::string* error);
  static std::unique_ptr<HiveFile> OpenCopy(int fd, const std::string& display_name,
                                            bool writable, std::string* error);
  // Mends a copy to be read: a header that claims more than the file holds
  // is cut to what it holds, and every place a bin should start but none
  // does becomes an empty bin. *what says what was mended ("" when nothing
  // was); false when the copy cannot be read or written.
  static bool MendCopy(int fd, uint64_t size, std::string* what);
  // Takes values out of a key's list in the hive's own cells (libhivex
  // writes no value too large for it back); false with a reason.
  bool UnlinkValues(HiveOffset node, const std::vector<HiveOffset>& values, std::string* error);
  // The name of a key (key) or value cell as shown (HiveNameToAnsi); one
  // libhivex cannot convert is read from the cell. False when it cannot be.
  bool NameOf(HiveOffset cell, bool key, std::string* name);
  // Takes entries from the read budget; false (hive damaged) when it is spent.
  bool Spend(size_t entries);

  void* hive_ = nullptr;  // hive_h
  int fd_ = -1;           // the private copy
  HiveOffset root_ = 0;
  std::string display_name_;
  std::string damage_;
  uint64_t budget_ = 0;
};

// UTF-16LE text as the ANSI code page has it ('?' for what it lacks), cut at
// the first zero character.
std::string Utf16ToAnsi(const std::string& bytes);
// UTF-8 text the same way.
std::string Utf8ToAnsiLossy(const std::string& text);
// A key's or value's name (UTF-8, as libhivex gives it) in the ANSI code
// page, each character that page lacks (and each control character) written
// "[U+XXXX]": names that differ as stored stay apart, and every one can be
// shown and named again.
std::string HiveNameToAnsi(const std::string& utf8);

#endif  // QX_SCAN_POSIX_HIVE_FILE_H_
