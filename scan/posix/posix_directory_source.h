// A directory source over host folders reached through the process drive
// map, listing them as NTFS does so that native and Windows scans agree.
#ifndef QX_SCAN_POSIX_POSIX_DIRECTORY_SOURCE_H_
#define QX_SCAN_POSIX_POSIX_DIRECTORY_SOURCE_H_

#include "scan/directory_source.h"

// "." and ".." first (not at a drive root, which has none), then the names
// in the order of their upper-case forms. A symbolic link to a file is the
// file (on a confined drive: an entry of size 0, its target not looked at);
// a link to a folder is listed as an entry of size 0 and not entered, so a
// link loop cannot trap the walk.
class PosixDirectorySource : public DirectorySource {
 public:
  bool List(const std::string& folder, std::vector<DirEntry>* entries) override;
  bool FileSize(const std::string& path, uint64_t* size) override;
};

#endif  // QX_SCAN_POSIX_POSIX_DIRECTORY_SOURCE_H_
