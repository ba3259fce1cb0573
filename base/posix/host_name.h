// HostName is where a path of the native build names a file: a folder held
// open and a name in it, for the *at calls. A path on a confined drive (see
// DriveMap) is reached from the drive's folder one part at a time and never
// through a symbolic link, its last part taken as it is (a link as a link);
// any other path is the host path ToHost gives, taken as it stands.
#ifndef QX_BASE_POSIX_HOST_NAME_H_
#define QX_BASE_POSIX_HOST_NAME_H_

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

class HostName {
 public:
  HostName() = default;
  ~HostName();
  HostName(const HostName&) = delete;
  HostName& operator=(const HostName&) = delete;

  // False with errno set when the path cannot be reached: EXDEV when it
  // would leave its confined drive or reach the host from one, ELOOP when a
  // folder on the way is a link (both noted in the process drive map as
  // refused), or why a folder on the way does not open.
  bool Locate(const std::string& path);

  int dir() const { return dir_; }
  const char* name() const { return name_.c_str(); }
  // Whether links are left alone: the last part is not followed either.
  bool confined() const { return confined_; }

  // openat of the name; O_NOFOLLOW when confined (a link then fails with
  // ELOOP, and is noted as refused).
  int Open(int flags, mode_t mode = 0) const;
  // The name opened as a folder to list (closedir closes it); null with
  // errno set, a link refused as Open refuses it.
  DIR* OpenFolder() const;
  // fstatat of the name, following a link only when not confined.
  bool Stat(struct stat* st) const;

 private:
  int dir_ = AT_FDCWD;
  std::string path_;  // as given
  std::string name_;
  bool confined_ = false;
};

// Opens the folder at relative ('/'-separated parts, none "." or "..") below
// the folder root_fd, never through a link; -1 with errno (ELOOP for a link)
// otherwise. An empty relative opens root_fd's folder again.
int OpenFolderBeneath(int root_fd, const std::string& relative);

// Makes the folder at path (its parent must exist); true when it is there
// as a folder that is no link, made now or before.
bool MakeHostFolder(const std::string& path, mode_t mode);

#endif  // QX_BASE_POSIX_HOST_NAME_H_
