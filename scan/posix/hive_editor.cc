#include "scan/posix/hive_editor.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/env.h"
#include "base/posix/host_name.h"
#include "base/text.h"
#include "scan/hive_log.h"
#include "scan/posix/offline_volume.h"

namespace {

// Copies of one hive kept side by side before the editor gives up naming one.
constexpr int kMaxCopies = 1000;

std::string FolderOf(const std::string& host_path) {
  size_t slash = host_path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host_path.substr(0, slash);
}

// Why the volume at root is hibernated (its Windows' registry still in use
// in the saved memory); empty when it is not. A hibernation file that
// cannot be read is taken to be in use.
std::string HibernationReason(const std::string& root) {
  std::string name = MatchHostName(root, "hiberfil.sys");
  if (name.empty()) return std::string();
  std::unique_ptr<SequentialFile> file = Env::Default()->OpenSequential(root + "/" + name);
  char head[4] = {};
  size_t got = 0;
  if (!file || !file->Read(sizeof(head), head, &got))
    return "is on a volume whose hibernation file cannot be read";
  std::string signature(head, got);
  if (EqualsNoCase(signature, "HIBR") || EqualsNoCase(signature, "WAKE"))
    return "is on a hibernated volume (hiberfil.sys)";
  return std::string();
}

// Six letters and digits for a name of our own beside a hive.
std::string RandomSuffix() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6] = {};
  if (getentropy(bytes, sizeof(bytes)) != 0) {
    uint64_t mix = static_cast<uint64_t>(getpid()) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(time(nullptr));
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(mix >>= 8);
  }
  std::string out;
  for (unsigned char b : bytes) out.push_back(kLetters[b % 36]);
  return out;
}

// The file name of the copy of a hive: its Windows path as one name.
std::string CopyName(const std::string& display_name) {
  std::string name;
  for (char c : display_name) {
    if (c == ':') continue;
    name.push_back(c == '\\' || c == '/' ? '_' : c);
  }
  return name.empty() ? std::string("hive") : name;
}

}  // namespace

std::unique_ptr<HiveEditor> HiveEditor::Open(const std::string& host_path,
                                             const std::string& display_name,
                                             const HiveEditRules& rules, std::string* error) {
  auto refuse = [&](const std::string& reason) {
    *error = display_name + " " + reason + ": it is not changed";
    return nullptr;
  };
  if (rules.read_only) return refuse("is on a volume opened to be read only");
  std::string hibernated = HibernationReason(rules.volume_root);
  if (!hibernated.empty()) return refuse(hibernated);

  // A link is not followed: what it names may lie outside the volume.
  struct stat st;
  if (lstat(host_path.c_str(), &st) != 0)
    return refuse(std::string("cannot be read (") + std::strerror(errno) + ")");
  if (!S_ISREG(st.st_mode)) return refuse("is not a file");
  if (static_cast<uint64_t>(st.st_size) > kMaxHiveSize) return refuse("is too large to be a registry hive");
  // A file with the read-only attribute has no write permission at all.
  if ((st.st_mode & 0222) == 0) return refuse("is a read-only file");
  const std::string folder = FolderOf(host_path);
  struct statvfs vfs;
  if (statvfs(folder.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0)
    return refuse("is on a volume mounted read-only");
  if (access(folder.c_str(), W_OK) != 0)
    return refuse(std::string("is in a folder that cannot be written (") + std::strerror(errno) +
                  ")");

  std::unique_ptr<HiveEditor> editor(new HiveEditor);
  if (!Env::Default()->ReadFileToString(host_path, &editor->image_))
    return refuse("cannot be read");
  if (editor->image_.size() < 0x1000 || editor->image_.compare(0, 4, "regf") != 0)
    return refuse("is not a registry hive or is damaged");
  // Windows writes a change to the hive's log first and marks the header
  // with a new first sequence number; the second is set once the change is
  // in the hive itself. The change is applied from the logs first, as
  // Windows would at its next start; without it the hive is not written, as
  // writing it would lose the logged change.
  if (HiveIsDirty(editor->image_)) {
    std::vector<std::string> logs;
    const std::string base = host_path.substr(host_path.find_last_of('/') + 1);
    for (const char* suffix : {".LOG1", ".LOG2"}) {
      const std::string name = MatchHostName(folder, base + suffix);
      std::string log;
      struct stat log_st;
      if (!name.empty() && lstat((folder + "/" + name).c_str(), &log_st) == 0 && S_ISREG(log_st.st_mode) &&
          static_cast<uint64_t>(log_st.st_size) <= kMaxHiveSize &&
          Env::Default()->ReadFileToString(folder + "/" + name, &log))
        editor->logs_.push_back({name.substr(base.size()), log});
      logs.push_back(std::move(log));
    }
    std::string recovered = editor->image_;
    HiveRecovery recovery = RecoverHiveFromLogs(&recovered, logs, kMaxHiveSize);
    if (recovery.outcome != HiveRecovery::kRecovered)
      return refuse(
          "has changes in its log not yet written to it (Windows did not shut down "
          "cleanly), and " + recovery.why);
    editor->original_.swap(editor->image_);
    editor->image_.swap(recovered);
  }
  const std::string& image = editor->image_;
  std::string open_error;
  std::unique_ptr<HiveFile> check = HiveFile::OpenImage(image, display_name, &open_error);
  if (!check) return refuse(open_error.substr(display_name.size() + 1));
  if (!check->CheckAll()) return refuse("is damaged (" + check->Damage() + ")");
  editor->hive_ = HiveFile::OpenForChange(image, display_name, &open_error);
  if (!editor->hive_) return refuse(open_error.substr(display_name.size() + 1));

  editor->host_path_ = host_path;
  editor->display_name_ = display_name;
  editor->rules_ = rules;
  editor->device_ = st.st_dev;
  editor->inode_ = st.st_ino;
  editor->size_ = st.st_size;
  editor->modified_ = st.st_mtim;
  editor->mode_ = st.st_mode & 07777;
  return editor;
}

std::string HiveEditor::Blocked() const {
  if (committed_) return display_name_ + " was written already";
  if (failed_) return display_name_ + " was left as it was after a change failed";
  return std::string();
}

HiveEditor::Outcome HiveEditor::DeleteValue(const std::string& key_path, const std::string& value,
                                            std::string* error) {
  *error = Blocked();
  if (!error->empty()) return kRefused;
  HiveOffset node = hive_->Find(hive_->Root(), key_path);
  if (node == 0) return kMissing;
  std::vector<HiveValue> values;
  hive_->Values(node, &values);
  bool present = false;
  for (const HiveValue& v : values) present = present || EqualsNoCase(v.name, value);
  if (!present) return kMissing;
  if (!MakeCopy(error)) return kRefused;
  bool found = false;
  if (!hive_->DeleteValue(node, value, &found, error)) {
    failed_ = true;
    return kRefused;
  }
  deleted_.push_back({key_path, false, value});
  return kDone;
}

HiveEditor::Outcome HiveEditor::DeleteKey(const std::string& key_path, std::string* error) {
  *error = Blocked();
  if (!error->empty()) return kRefused;
  HiveOffset node = hive_->Find(hive_->Root(), key_path);
  if (node == hive_->Root()) {
    *error = "the root key of " + display_name_ + " cannot be deleted";
    return kRefused;
  }
  if (node == 0) return kMissing;
  if (!hive_->Deletable(node, error) || !MakeCopy(error)) return kRefused;
  if (!hive_->DeleteKey(node, error)) {
    failed_ = true;
    return kRefused;
  }
  deleted_.push_back({key_path, true, std::string()});
  return kDone;
}

bool HiveEditor::MakeCopy(std::string* error) {
  if (!copy_path_.empty()) return true;
  const std::string& folder = rules_.copy_folder;
  auto fail = [&](const std::string& reason) {
    *error = "no copy of " + display_name_ + " can be made in " + folder + " (" + reason +
             "): it is not changed";
    return false;
  };
  if (folder.empty()) return fail("no folder was given");
  // A folder that is a link, or lies below one, is refused: the copy would
  // land wherever it points.
  if (!MakeHostFolder(folder, 0700))
    return fail(errno == ELOOP || errno == EXDEV ? "it is a link or lies below one"
                                                 : std::strerror(errno));
  // A copy already there is never replaced: the name takes the next number.
  // A hive recovered from its logs is kept as it was found, with its logs.
  const std::string& found = original_.empty() ? image_ : original_;
  std::string path;
  std::string number;
  for (int n = 1;; ++n) {
    if (n > kMaxCopies) return fail("too many copies of it are there already");
    number = "." + std::to_string(n);
    path = folder + "/" + CopyName(display_name_) + number;
    HostName name;
    int fd = name.Locate(path) ? name.Open(O_WRONLY | O_CREAT | O_EXCL, 0600) : -1;
    if (fd >= 0) {
      close(fd);
      break;
    }
    if (errno != EEXIST) return fail(std::strerror(errno));
  }
  std::vector<std::pair<std::string, const std::string*>> copies = {{path, &found}};
  for (const auto& [suffix, bytes] : logs_)
    copies.push_back({folder + "/" + CopyName(display_name_) + suffix + number, &bytes});
  std::vector<std::string> made;
  auto discard = [&made](const std::string& reason) {
    for (const std::string& m : made) Env::Default()->RemoveFile(m);
    return reason;
  };
  for (const auto& [copy, bytes] : copies) {
    if (copy != path) {  // the hive's own name was taken above
      HostName name;
      int fd = name.Locate(copy) ? name.Open(O_WRONLY | O_CREAT | O_EXCL, 0600) : -1;
      if (fd < 0) return fail(discard(std::strerror(errno)));
      close(fd);
    }
    made.push_back(copy);
    std::unique_ptr<WritableFile> file = Env::Default()->NewWritableFile(copy);
    bool written = file && file->Append(*bytes);
    written = file && file->Close() && written;
    std::string back;
    if (!written || !Env::Default()->ReadFileToString(copy, &back) || back != *bytes)
      return fail(discard(written ? "it did not read back as written" : "it cannot be written"));
  }
  copy_path_ = path;
  return true;
}

bool HiveEditor::Unchanged(std::string* error) const {
  struct stat st;
  if (lstat(host_path_.c_str(), &st) != 0 || st.st_dev != device_ || st.st_ino != inode_ ||
      st.st_size != size_ || st.st_mtim.tv_sec != modified_.tv_sec ||
      st.st_mtim.tv_nsec != modified_.tv_nsec) {
    *error = display_name_ + " was changed by someone else since it was read: it is not changed";
    return false;
  }
  return true;
}

bool HiveEditor::Commit(std::string* error) {
  if (deleted_.empty() && !failed_ && !committed_) {
    committed_ = true;
    return true;
  }
  *error = Blocked();
  if (!error->empty()) return false;
  committed_ = true;
  if (!Unchanged(error)) return false;

  // The new hive goes beside the old one, so the rename stays on one volume;
  // the folder is held open, so both names are in the folder that was read.
  HostName target;
  if (!target.Locate(host_path_)) {
    *error = display_name_ + " cannot be reached (" + std::strerror(errno) + "): it is not changed";
    return false;
  }
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temp = std::string(target.name()) + ".qxnew-" + RandomSuffix();
    fd = openat(target.dir(), temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *error = display_name_ + " cannot be written beside itself (" + std::strerror(errno) +
             "): it is not changed";
    return false;
  }
  auto discard = [&] {
    close(fd);
    unlinkat(target.dir(), temp.c_str(), 0);
    return false;
  };
  auto fail = [&](const std::string& reason) {
    *error = reason + ": it is not changed";
    return discard();
  };
  std::string write_error;
  if (!hive_->WriteTo(fd, &write_error)) return fail(write_error);
  bool synced = fchmod(fd, mode_) == 0 && fsync(fd) == 0;
  if (!synced) return fail(display_name_ + " cannot be written (" + std::strerror(errno) + ")");

  // The written file is read as any hive is: sound throughout, and without
  // what was deleted.
  std::string open_error;
  std::unique_ptr<HiveFile> written =
      HiveFile::Open("/proc/self/fd/" + std::to_string(fd), display_name_, &open_error);
  if (!written) return fail("the changed " + open_error);
  if (!written->CheckAll())
    return fail("the changed " + display_name_ + " reads back damaged (" + written->Damage() + ")");
  for (const Deleted& d : deleted_) {
    HiveOffset node = written->Find(written->Root(), d.key);
    bool gone = node == 0;
    if (!d.whole_key && node != 0) {
      std::vector<HiveValue> values;
      written->Values(node, &values);
      gone = true;
      for (const HiveValue& v : values) gone = gone && !EqualsNoCase(v.name, d.value);
    }
    if (!gone) return fail("the changed " + display_name_ + " still holds what was deleted");
  }

  if (!Unchanged(error)) return discard();
  if (renameat(target.dir(), temp.c_str(), target.dir(), target.name()) != 0)
    return fail(display_name_ + " cannot be replaced (" + std::strerror(errno) + ")");
  close(fd);
  // The rename itself is made to last.
  int dir = openat(target.dir(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}
