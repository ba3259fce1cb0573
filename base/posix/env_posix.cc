// The native Env: POSIX files, with Windows paths translated through the
// process drive map; a path on a confined drive never leaves it (HostName).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "base/env.h"
#include "base/posix/host_name.h"

namespace {

// errno as the Windows code the portable code expects.
uint32_t ErrorCode(int error) {
  switch (error) {
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kErrorAccessDenied;
    case EBUSY:
    case ETXTBSY: return kErrorSharingViolation;
    case ENOSPC: return kErrorDiskFull;
    case ENOTEMPTY:
    case EEXIST: return kErrorFolderNotEmpty;
    default: return kErrorAccessDenied;
  }
}

bool Failed(uint32_t* error) {
  if (error != nullptr) *error = ErrorCode(errno);
  return false;
}

class PosixSequentialFile : public SequentialFile {
 public:
  explicit PosixSequentialFile(int fd) : fd_(fd) {}
  ~PosixSequentialFile() override { close(fd_); }

  bool Read(size_t n, char* buf, size_t* got) override {
    *got = 0;
    for (;;) {
      ssize_t r = read(fd_, buf, n);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return false;
      *got = static_cast<size_t>(r);
      return true;
    }
  }

 private:
  int fd_;
};

int OpenForReading(const std::string& path) {
  HostName name;
  if (!name.Locate(path)) return -1;
  int fd = name.Open(O_RDONLY);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {  // a folder is not a file to read
    close(fd);
    return -1;
  }
  return fd;
}

// Only a regular file is opened, a symbolic link standing for its target
// (on a confined drive a link is not opened at all): opening a device may
// have effects of its own and a named pipe without a writer blocks the
// open. The file is looked at before the open, and the open itself does not
// wait, in case the name has meanwhile been given to a pipe.
int OpenRegularFile(const std::string& path) {
  HostName name;
  struct stat st;
  if (!name.Locate(path) || !name.Stat(&st) || !S_ISREG(st.st_mode)) return -1;
  int fd = name.Open(O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

class PosixWritableFile : public WritableFile {
 public:
  explicit PosixWritableFile(int fd) : fd_(fd) {}
  ~PosixWritableFile() override {
    if (fd_ >= 0) close(fd_);
  }

  bool Append(std::string_view data) override {
    if (fd_ < 0 || !WriteAll(fd_, data.data(), data.size())) ok_ = false;
    return ok_;
  }

  bool Close() override {
    if (fd_ < 0) return false;
    bool ok = ok_ && fsync(fd_) == 0;
    ok = close(fd_) == 0 && ok;
    fd_ = -1;
    return ok;
  }

 private:
  int fd_;
  bool ok_ = true;
};

class PosixFolderHold : public FolderHold {
 public:
  explicit PosixFolderHold(int fd) : fd_(fd) {}
  ~PosixFolderHold() override { close(fd_); }

 private:
  int fd_;
};

class PosixEnv : public Env {
 public:
  std::string ProgramFolder() override {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return "./";
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
  }

  bool ReadFileToString(const std::string& path, std::string* out) override {
    out->clear();
    int fd = OpenForReading(path);
    if (fd < 0) return false;
    PosixSequentialFile file(fd);
    return ReadToEnd(&file, out);
  }

  std::unique_ptr<SequentialFile> OpenSequential(const std::string& path) override {
    int fd = OpenRegularFile(path);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixSequentialFile>(fd);
  }

  bool WriteFileAtomically(const std::string& path, std::string_view data) override {
    HostName target;
    if (!target.Locate(path)) return false;
    const std::string temp = std::string(target.name()) + ".~tmp" + std::to_string(getpid());
    int fd = openat(target.dir(), temp.c_str(),
                    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (target.confined() ? O_NOFOLLOW : 0),
                    0644);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, data.data(), data.size()) && fsync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    if (ok) ok = renameat(target.dir(), temp.c_str(), target.dir(), target.name()) == 0;
    if (!ok) unlinkat(target.dir(), temp.c_str(), 0);
    return ok;
  }

  std::unique_ptr<WritableFile> NewWritableFile(const std::string& path) override {
    HostName name;
    if (!name.Locate(path)) return nullptr;
    int fd = name.Open(O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixWritableFile>(fd);
  }

  bool RenameReplacing(const std::string& from, const std::string& to) override {
    HostName a, b;
    return a.Locate(from) && b.Locate(to) && renameat(a.dir(), a.name(), b.dir(), b.name()) == 0;
  }

  bool RenameNoReplace(const std::string& from, const std::string& to) override {
    // A hard link fails when the name is taken; the old name then goes.
    HostName a, b;
    if (!a.Locate(from) || !b.Locate(to)) return false;
    if (linkat(a.dir(), a.name(), b.dir(), b.name(), 0) != 0) return false;
    unlinkat(a.dir(), a.name(), 0);
    return true;
  }

  std::unique_ptr<SequentialFile> OpenShared(const std::string& path) override {
    // POSIX has no sharing modes: a file held by others is read as it is.
    return OpenSequential(path);
  }

  bool RemoveFile(const std::string& path, uint32_t* error) override {
    HostName name;
    if (!name.Locate(path)) return Failed(error);
    struct stat st;
    // unlink removes a link to a folder but refuses a folder itself, as
    // DeleteFileA does.
    if (fstatat(name.dir(), name.name(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
      errno = EACCES;
      return Failed(error);
    }
    return unlinkat(name.dir(), name.name(), 0) == 0 || Failed(error);
  }

  bool GetFileSize(const std::string& path, uint64_t* size) override {
    HostName name;
    struct stat st;
    if (!name.Locate(path) || !name.Stat(&st) || !S_ISREG(st.st_mode)) return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
  }

  bool Stat(const std::string& path, FileStat* out, uint32_t* error) override {
    HostName name;
    struct stat st;
    if (!name.Locate(path) || fstatat(name.dir(), name.name(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return Failed(error);
    *out = FileStat();
    out->link = S_ISLNK(st.st_mode);
    struct stat target;
    // A link to a folder is a folder that is a link, as Windows lists it;
    // on a confined drive what a link names is not looked at.
    out->folder = S_ISDIR(st.st_mode) ||
                  (out->link && !name.confined() &&
                   fstatat(name.dir(), name.name(), &target, 0) == 0 && S_ISDIR(target.st_mode));
    out->read_only = !out->link && (st.st_mode & S_IWUSR) == 0;
    return true;
  }

  std::unique_ptr<FolderHold> HoldFolder(const std::string& path) override {
    // POSIX has no sharing modes: an open descriptor keeps the folder
    // itself alive, though not its name.
    HostName name;
    if (!name.Locate(path)) return nullptr;
    int fd = name.Open(O_RDONLY | O_DIRECTORY);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixFolderHold>(fd);
  }

  bool ListFolder(const std::string& folder, std::vector<std::string>* names) override {
    names->clear();
    HostName name;
    DIR* dir = name.Locate(folder) ? name.OpenFolder() : nullptr;
    if (dir == nullptr) return false;
    while (struct dirent* entry = readdir(dir)) {
      std::string entry_name = entry->d_name;
      if (entry_name != "." && entry_name != "..") names->push_back(entry_name);
    }
    closedir(dir);
    return true;
  }

  bool RemoveFolder(const std::string& path, uint32_t* error) override {
    HostName name;
    if (!name.Locate(path)) return Failed(error);
    struct stat st;
    if (fstatat(name.dir(), name.name(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
      return unlinkat(name.dir(), name.name(), 0) == 0 || Failed(error);
    return unlinkat(name.dir(), name.name(), AT_REMOVEDIR) == 0 || Failed(error);
  }

  bool MakeWritable(const std::string& path, uint32_t* error) override {
    HostName name;
    struct stat st;
    if (!name.Locate(path) || !name.Stat(&st)) return Failed(error);
    if (S_ISLNK(st.st_mode)) {  // confined: what it names is not touched
      errno = EACCES;
      return Failed(error);
    }
    return fchmodat(name.dir(), name.name(), st.st_mode | S_IWUSR, 0) == 0 || Failed(error);
  }

  bool FileExists(const std::string& path) override {
    HostName name;
    struct stat st;
    return name.Locate(path) && name.Stat(&st);
  }
};

}  // namespace

Env* Env::Default() {
  static Env* env = new PosixEnv;  // never destroyed: usable until exit
  return env;
}
