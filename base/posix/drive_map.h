// DriveMap lets the native build use Windows paths: each drive letter names a
// host folder, so "C:\A\B" over /mnt/win is the host file /mnt/win/A/B. A
// confined drive (a Windows volume being rescued) is never left: its paths
// are resolved below its folder only (see HostName).
#ifndef QX_BASE_POSIX_DRIVE_MAP_H_
#define QX_BASE_POSIX_DRIVE_MAP_H_

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Where a path given to the native build lies on the host.
struct HostPlace {
  enum Kind {
    kHost,     // host: the host path, taken as it stands
    kBeneath,  // below the confined folder root: relative, '/'-separated parts
    kRefused,  // it would leave a confined drive or reach the host from one
  };
  Kind kind = kHost;
  std::string host;
  std::string root;
  std::string relative;
};

class DriveMap {
 public:
  // Maps a drive letter (either case) to a host folder; false for a letter
  // that is not A-Z or an empty folder. A later call replaces the folder.
  bool Add(char letter, const std::string& host_folder);
  // Takes the console tools' form "C=/mnt/win"; false when it is malformed.
  bool AddOption(std::string_view option);
  // Maps a letter to a folder that its paths never leave: each is reached
  // below the folder one part at a time, and a ".." part is refused. While
  // a confined drive is mapped, a drive letter that is not mapped and a
  // Windows path without one ("\x", "x\y") are refused too: the paths a
  // volume holds reach nothing else of the host. A host path inside the
  // folder is confined as well.
  bool AddConfined(char letter, const std::string& host_folder);
  bool AddOptionConfined(std::string_view option);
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

  // Where a path lies: on a confined drive or inside its folder (kBeneath),
  // refused, or a host path as ToHost gives it.
  HostPlace Locate(const std::string& path) const;

  // The paths refused since the last call, each once: the caller says that
  // they were not reached. At most kMaxNotedRefusals are kept; *more counts
  // the rest.
  static constexpr size_t kMaxNotedRefusals = 1000;
  void NoteRefusal(const std::string& path);
  std::vector<std::string> TakeRefusals(size_t* more);

 private:
  bool AddFolder(char letter, const std::string& host_folder, bool confined);

  mutable std::mutex mu_;
  std::map<char, std::string> folders_;  // upper-case letter -> folder, no trailing "/"
  std::set<char> confined_;              // letters whose folder is never left
  std::vector<std::string> refusals_;
  std::set<std::string> refused_;
  size_t more_refusals_ = 0;
};

// The one map of the process, filled from the command line by the tools and
// used by the native Env and directory source.
DriveMap& ProcessDriveMap();

#endif  // QX_BASE_POSIX_DRIVE_MAP_H_
