/*
 * Turns a path into a folder descriptor plus a last name, so that later calls act relative to that
 * folder. Locate asks the process drive map where the path lies. A host path keeps AT_FDCWD and
 * uses the whole host path as the name. A confined path opens the drive folder and walks to the
 * parent with OpenFolderBeneath, which tries openat2 first and otherwise opens one part at a time.
 * Open, OpenFolder, Stat and MakeHostFolder act on dir_ and name_ as the last Locate set them.
 */
#include "base/posix/host_name.h"

#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "base/posix/drive_map.h"

namespace {

// openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS; -1 with ENOSYS where
// the kernel lacks it.
int OpenBeneathAtOnce(int root_fd, const std::string& relative, int flags) {
#ifdef SYS_openat2
  struct open_how how = {};
  how.flags = static_cast<uint64_t>(flags);
  // RESOLVE_BENEATH rejects any step that would leave root_fd, ".." included; the two link flags
  // reject symbolic and magic links anywhere on the way.
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  int fd;
  do {
    fd = static_cast<int>(syscall(SYS_openat2, root_fd, relative.c_str(), &how, sizeof(how)));
  } while (fd < 0 && errno == EINTR);
  return fd;
#else
  errno = ENOSYS;
  return -1;
#endif
}

// One part at a time, each opened without following a link.
int OpenBeneathByParts(int root_fd, const std::string& relative) {
  // Starts from its own copy of the root, so each step can close fd without closing the caller's
  // root_fd.
  int fd = openat(root_fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  size_t start = 0;
  while (fd >= 0 && start < relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    const std::string part = relative.substr(start, end - start);
    start = end + 1;
    // Doubled, leading and trailing slashes give empty parts, skipped like "."; e.g. "a//b/" opens
    // a, then b.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      close(fd);
      errno = EXDEV;
      return -1;
    }
    int next = openat(fd, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (next < 0) {
      int err = errno;
      struct stat st;
      // O_PATH | O_NOFOLLOW on a link fails as "not a folder": say what it is.
      if (err == ENOTDIR && fstatat(fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(st.st_mode))
        err = ELOOP;
      close(fd);
      errno = err;
      return -1;
    }
    // Each step closes the level above, so at most two descriptors are open at once.
    close(fd);
    fd = next;
  }
  return fd;
}

}  // namespace

int OpenFolderBeneath(int root_fd, const std::string& relative) {
  const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  if (relative.empty()) return openat(root_fd, ".", flags);
  int fd = OpenBeneathAtOnce(root_fd, relative, flags);
  // ENOSYS means the kernel lacks openat2, and EPERM can mean a filter blocks it; only these two
  // fall back to the part-by-part walk.
  if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) {
    // openat2 says EXDEV for a way out and ELOOP for a link.
    return fd;
  }
  return OpenBeneathByParts(root_fd, relative);
}

HostName::~HostName() {
  if (dir_ >= 0) close(dir_);
}

bool HostName::Locate(const std::string& path) {
  // Locate may be called again on the same object, so the old folder is closed and every field
  // reset first.
  if (dir_ >= 0) close(dir_);
  dir_ = AT_FDCWD;
  confined_ = false;
  name_.clear();
  path_ = path;
  HostPlace place = ProcessDriveMap().Locate(path);
  if (place.kind == HostPlace::kRefused) {
    ProcessDriveMap().NoteRefusal(path);
    errno = EXDEV;
    return false;
  }
  if (place.kind == HostPlace::kHost) {
    name_ = place.host;
    while (name_.size() > 1 && name_.back() == '/') name_.pop_back();
    return true;
  }
  confined_ = true;
  int root = open(place.root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return false;
  // "a/b/c" gives parent "a/b" and name "c"; "c" alone gives an empty parent, which reopens the
  // drive folder; an empty relative names it as ".".
  size_t slash = place.relative.rfind('/');
  std::string parent = slash == std::string::npos ? std::string() : place.relative.substr(0, slash);
  name_ = place.relative.empty() ? std::string(".") : place.relative.substr(slash + 1);
  dir_ = OpenFolderBeneath(root, parent);
  // errno is saved before close(root) can change it.
  int err = errno;
  close(root);
  if (dir_ < 0) {
    if (err == ELOOP || err == EXDEV) ProcessDriveMap().NoteRefusal(path);
    errno = err;
    return false;
  }
  return true;
}

int HostName::Open(int flags, mode_t mode) const {
  int fd;
  do {
    fd = openat(dir_, name_.c_str(), flags | O_CLOEXEC | (confined_ ? O_NOFOLLOW : 0), mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && confined_ && errno == ELOOP) {
    ProcessDriveMap().NoteRefusal(path_);
    errno = ELOOP;
  }
  return fd;
}

DIR* HostName::OpenFolder() const {
  int fd = Open(O_RDONLY | O_DIRECTORY);
  if (fd < 0) return nullptr;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) close(fd);
  return dir;
}

bool HostName::Stat(struct stat* st) const {
  return fstatat(dir_, name_.c_str(), st, confined_ ? AT_SYMLINK_NOFOLLOW : 0) == 0;
}

bool MakeHostFolder(const std::string& path, mode_t mode) {
  HostName name;
  if (!name.Locate(path)) return false;
  if (mkdirat(name.dir(), name.name(), mode) != 0 && errno != EEXIST) return false;
  struct stat st;
  // Checked without following a link even on host paths, so a link there is refused too, though
  // only a confined one is noted.
  if (fstatat(name.dir(), name.name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    if (name.confined()) ProcessDriveMap().NoteRefusal(path);
    errno = ELOOP;
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}
