// DriveMap lets the native build use Windows paths: each drive letter names a
// host folder, so "C:\A\B" over /mnt/win is the host file /mnt/win/A/B.
#ifndef QX_BASE_POSIX_DRIVE_MAP_H_
#define QX_BASE_POSIX_DRIVE_MAP_H_

#include <map>
#include <mutex>
#include <string>
#include <string_view>

class DriveMap {
 public:
  // Maps a drive letter (either case) to a host folder; false for a letter
  // that is not A-Z or an empty folder. A later call replaces the folder.
  bool Add(char letter, const std::string& host_folder);
  // Takes the console tools' form "C=/mnt/win"; false when it is malformed.
  bool AddOption(std::string_view option);
  // Forgets one letter's folder.
  void Remove(char letter);
  void Clear();
  bool Empty() const;

  // "C:\A\B" -> "<folder of C>/A/B" when C is mapped (backslashes become
  // slashes); any other path, or a drive that is not mapped, comes back as is.
  std::string ToHost(const std::string& path) const;

  // The reverse, for names found while walking a host folder: a host path
  // inside a mapped folder -> "C:\A\B"; false when no mapping holds it.
  bool ToWindows(const std::string& host_path, std::string* windows_path) const;

 private:
  mutable std::mutex mu_;
  std::map<char, std::string> folders_;  // upper-case letter -> folder, no trailing "/"
};

// The one map of the process, filled from the command line by the tools and
// used by the native Env and directory source.
DriveMap& ProcessDriveMap();

#endif  // QX_BASE_POSIX_DRIVE_MAP_H_
