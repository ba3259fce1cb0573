// HiveEditor deletes values and keys in one registry hive file of a Windows
// volume that is not running. A hive that may not be written (damaged, with
// changes in its logs that cannot be applied, on a hibernated volume, or
// opened read-only) is refused with a reason and left as it is; one whose
// logs hold changes is changed as recovered from them. Before the first
// change a copy of the hive (and of its logs) is written and read back; the
// changed hive is written to a temporary file beside it, read back sound,
// and only then renamed into place, its sequence numbers past every log
// entry so that Windows applies none of them again.
#ifndef QX_SCAN_POSIX_HIVE_EDITOR_H_
#define QX_SCAN_POSIX_HIVE_EDITOR_H_

#include <sys/types.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "scan/posix/hive_file.h"

struct HiveEditRules {
  std::string volume_root;  // the volume's host folder, where hiberfil.sys lies
  std::string copy_folder;  // host folder for the copy made before the first change
  bool read_only = false;   // the volume was opened to be read only
};

class HiveEditor {
 public:
  enum Outcome { kDone, kMissing, kRefused };

  // Opens the hive at host_path for change; null with a reason (naming it by
  // display_name, "C:\WINDOWS\system32\config\SOFTWARE") when it may not be
  // written. Nothing is written here.
  static std::unique_ptr<HiveEditor> Open(const std::string& host_path,
                                          const std::string& display_name,
                                          const HiveEditRules& rules, std::string* error);

  // Deletes a value, or a key with all below it, the key named by its path
  // below the hive's root ("Software\Vendor"), each part and the value's
  // name matched without regard to letter case. kMissing when there is no
  // such value or key; kRefused with a reason when the copy cannot be made
  // or the change fails (then nothing more is changed or written).
  Outcome DeleteValue(const std::string& key_path, const std::string& value, std::string* error);
  Outcome DeleteKey(const std::string& key_path, std::string* error);

  // Puts the changed hive in place of the file; true at once when nothing
  // was changed. False with a reason, the file left as it was, when it
  // cannot be written whole or does not read back sound. Ends the editing.
  bool Commit(std::string* error);

  // The host path of the copy of the hive as it was; empty until made.
  const std::string& CopyPath() const { return copy_path_; }

 private:
  HiveEditor() = default;
  bool MakeCopy(std::string* error);
  bool Unchanged(std::string* error) const;
  // Why no change can be made now; empty when one can.
  std::string Blocked() const;

  std::string host_path_;
  std::string display_name_;
  HiveEditRules rules_;
  std::string image_;     // the hive to change: the file as read, recovered from its logs when dirty
  std::string original_;  // a dirty file as it was found, before its logs were applied
  std::vector<std::pair<std::string, std::string>> logs_;  // ".LOG1" and ".LOG2" as found, by suffix
  dev_t device_ = 0;
  ino_t inode_ = 0;
  off_t size_ = 0;
  struct timespec modified_ = {};
  mode_t mode_ = 0;
  std::unique_ptr<HiveFile> hive_;
  std::string copy_path_;
  // What was deleted; the hive written out is checked to lack each.
  struct Deleted {
    std::string key;
    bool whole_key;
    std::string value;
  };
  std::vector<Deleted> deleted_;
  bool failed_ = false;
  bool committed_ = false;
};

#endif  // QX_SCAN_POSIX_HIVE_EDITOR_H_
