#include "update/posix/key_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// A PEM key of any size the tools use is a few kilobytes.
constexpr off_t kMaxKeyFileSize = 64 * 1024;

std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

std::string OctalMode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now, reporting whether the last writes reached the file.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

 private:
  int fd_;
};

}  // namespace

bool WriteNewKeyFile(const std::string& path, std::string_view pem, bool is_private, std::string* error) {
  const mode_t mode = is_private ? 0600 : 0644;
  // O_EXCL: an existing file, or a link planted in its place, is never
  // written through.
  Fd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (fd.get() < 0) {
    *error = errno == EEXIST ? "already exists; not overwritten" : Reason("cannot create the file");
    return false;
  }
  auto fail = [&](const std::string& why) {
    *error = why;
    unlink(path.c_str());
    return false;
  };
  // The umask may have taken bits away, never added them; set exactly.
  if (fchmod(fd.get(), mode) != 0) return fail(Reason("cannot set the file's mode"));
  while (!pem.empty()) {
    const ssize_t n = write(fd.get(), pem.data(), pem.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(Reason("cannot write the file"));
    pem.remove_prefix(static_cast<size_t>(n));
  }
  if (fsync(fd.get()) != 0 || !fd.Close()) return fail(Reason("cannot write the file"));
  return true;
}

bool ReadPrivateKeyFile(const std::string& path, std::string* pem, std::string* error) {
  Fd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) {
    *error = Reason("cannot read the file");
    return false;
  }
  // The mode of the file that was opened, not of whatever the name names now.
  struct stat st;
  if (fstat(fd.get(), &st) != 0) {
    *error = Reason("cannot read the file");
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = "not a regular file";
    return false;
  }
  if ((st.st_mode & 077) != 0) {
    *error = "others than its owner can read or change this private key (mode " + OctalMode(st.st_mode) +
             "), so it may no longer be the maker's alone; make it the owner's alone (chmod 600 " + path +
             ") and nothing is signed until then";
    return false;
  }
  if (st.st_size > kMaxKeyFileSize) {
    *error = "too large for a key file";
    return false;
  }
  pem->clear();
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = Reason("cannot read the file");
      return false;
    }
    if (n == 0) break;
    pem->append(buf, static_cast<size_t>(n));
    if (pem->size() > static_cast<size_t>(kMaxKeyFileSize)) {
      *error = "too large for a key file";
      return false;
    }
  }
  return true;
}
