#include "scan/posix/posix_directory_source.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/posix/host_name.h"
#include "base/text.h"

namespace {

// "C:" or "C:\" (a drive root has no dot entries).
bool IsDriveRoot(const std::string& folder) {
  if (folder.size() < 2 || folder[1] != ':') return false;
  for (size_t i = 2; i < folder.size(); ++i) {
    if (folder[i] != '\\') return false;
  }
  return true;
}

// The key NTFS orders names by: the upper-case form, compared by code
// point. Host names are UTF-8; one that is not, or has a character outside
// Windows-1252, is ordered by its bytes with ASCII letters upper-cased.
std::string SortKey(const std::string& name) {
  bool ascii = true;
  for (unsigned char c : name) ascii = ascii && c < 0x80;
  if (ascii) return UpperCase(name);
  std::string cp1252;
  if (Utf8ToCp1252(name, &cp1252)) return Cp1252ToUtf8(UpperCase(cp1252));
  std::string key = name;
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

struct Sorted {
  std::string key;  // upper-case form
  DirEntry entry;
};

}  // namespace

bool PosixDirectorySource::List(const std::string& folder, std::vector<DirEntry>* entries) {
  entries->clear();
  HostName place;
  DIR* dir = place.Locate(folder) ? place.OpenFolder() : nullptr;
  if (dir == nullptr) return false;
  int fd = dirfd(dir);
  std::vector<Sorted> found;
  while (struct dirent* d = readdir(dir)) {
    std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    Sorted s;
    s.entry.name = name;
    if (S_ISLNK(st.st_mode)) {
      struct stat target;
      // What a link on a confined drive names is not looked at.
      if (!place.confined() && fstatat(fd, d->d_name, &target, 0) == 0 && S_ISREG(target.st_mode))
        s.entry.size = static_cast<uint64_t>(target.st_size);
    } else if (S_ISDIR(st.st_mode)) {
      s.entry.directory = true;
    } else {
      s.entry.size = static_cast<uint64_t>(st.st_size);
    }
    s.key = SortKey(name);
    found.push_back(std::move(s));
  }
  closedir(dir);
  std::sort(found.begin(), found.end(), [](const Sorted& a, const Sorted& b) {
    return a.key != b.key ? a.key < b.key : a.entry.name < b.entry.name;
  });
  if (!IsDriveRoot(folder)) {
    entries->push_back(DirEntry{".", true, 0});
    entries->push_back(DirEntry{"..", true, 0});
  }
  for (Sorted& s : found) entries->push_back(std::move(s.entry));
  return true;
}

bool PosixDirectorySource::FileSize(const std::string& path, uint64_t* size) {
  *size = 0;
  HostName name;
  struct stat st;
  if (!name.Locate(path) || !name.Stat(&st)) return false;
  if (!S_ISDIR(st.st_mode)) *size = static_cast<uint64_t>(st.st_size);
  return true;
}
