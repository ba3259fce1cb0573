// DirectorySource lists folders for the folder walk and the cookie scan with
// Windows paths ("C:\WINDOWS", or "C:" for the root of drive C).
#ifndef QX_SCAN_DIRECTORY_SOURCE_H_
#define QX_SCAN_DIRECTORY_SOURCE_H_

#include <cstdint>
#include <string>
#include <vector>

struct DirEntry {
  std::string name;  // as the directory search returns it, letter case kept
  bool directory = false;
  uint64_t size = 0;
  // A junction or symbolic link (a reparse point): listed and looked up like
  // any entry, never descended into, so that no tree is walked twice and no
  // link loop is walked until the paths overflow.
  bool link = false;
};

class DirectorySource {
 public:
  virtual ~DirectorySource() = default;

  // The entries that a search of folder + "\*.*" returns, in the order it
  // returns them: "." and ".." first except at a drive root, then the rest
  // in a stable order. False (and no entries) when the search cannot start.
  virtual bool List(const std::string& folder, std::vector<DirEntry>* entries) = 0;

  // The size of one file from its directory entry; false when the search
  // for it fails.
  virtual bool FileSize(const std::string& path, uint64_t* size) = 0;
};

// The path of an entry of a listed folder: one backslash between them, not a
// second one after a folder that already ends with it (a drive root as the
// folder browser gives it, "C:\\").
inline std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}

#endif  // QX_SCAN_DIRECTORY_SOURCE_H_
