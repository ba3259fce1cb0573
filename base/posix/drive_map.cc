/*
 * Keeps a mutex-guarded table from drive letters to host folders and uses it to turn Windows paths
 * into host paths and back. AddFolder trims each folder and records whether its drive is confined.
 * ToHost and ToWindows rewrite a path by swapping its prefix. Locate applies the confinement
 * rules, giving a root with relative parts or a refusal. Callers record refused paths with
 * NoteRefusal and collect them in batches with TakeRefusals, which empties the record.
 */
#include "base/posix/drive_map.h"

#include <cctype>

namespace {

// Upper-cases an ASCII letter; anything else gives 0, which callers take as no drive.
char DriveLetter(char c) {
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return (c >= 'A' && c <= 'Z') ? c : 0;
}

}  // namespace

bool DriveMap::AddFolder(char letter, const std::string& host_folder, bool confined) {
  char drive = DriveLetter(letter);
  if (!drive || host_folder.empty()) return false;
  // Trailing slashes are trimmed but a lone "/" is kept, so "/mnt/win//" is stored as "/mnt/win".
  std::string folder = host_folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder == "/") folder.clear();  // the host root: "C:\A" -> "/A"
  std::lock_guard<std::mutex> lock(mu_);
  folders_[drive] = folder;
  // Adding a letter again also sets its confinement afresh, so a confined drive re-added through
  // Add stops being confined.
  if (confined) {
    confined_.insert(drive);
  } else {
    confined_.erase(drive);
  }
  return true;
}

bool DriveMap::Add(char letter, const std::string& host_folder) {
  return AddFolder(letter, host_folder, false);
}

bool DriveMap::AddConfined(char letter, const std::string& host_folder) {
  return AddFolder(letter, host_folder, true);
}

bool DriveMap::AddOption(std::string_view option) {
  // Exactly one letter, '=', and a non-empty folder: "C=/mnt/win" passes, "C=" and "CD=/x" fail.
  if (option.size() < 3 || option[1] != '=') return false;
  return Add(option[0], std::string(option.substr(2)));
}

bool DriveMap::AddOptionConfined(std::string_view option) {
  if (option.size() < 3 || option[1] != '=') return false;
  return AddConfined(option[0], std::string(option.substr(2)));
}

void DriveMap::Remove(char letter) {
  std::lock_guard<std::mutex> lock(mu_);
  folders_.erase(DriveLetter(letter));
  confined_.erase(DriveLetter(letter));
}

void DriveMap::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  folders_.clear();
  confined_.clear();
  // Noted refusals and their overflow count go too, unlike in Remove.
  refusals_.clear();
  refused_.clear();
  more_refusals_ = 0;
}

bool DriveMap::Empty() const {
  std::lock_guard<std::mutex> lock(mu_);
  return folders_.empty();
}

std::string DriveMap::ToHost(const std::string& path) const {
  // Only "<letter>:" prefixes are translated; "/tmp/x" or "1:x" come back unchanged.
  if (path.size() < 2 || path[1] != ':') return path;
  char drive = DriveLetter(path[0]);
  if (!drive) return path;
  std::string folder;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = folders_.find(drive);
    if (it == folders_.end()) return path;
    folder = it->second;
  }
  std::string rest = path.substr(2);
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  // A bare "C:" names the folder itself, or "/" when it is the host root.
  if (rest.empty()) return folder.empty() ? "/" : folder;
  if (rest[0] != '/') rest.insert(rest.begin(), '/');  // "C:A" is taken as "C:\A"
  // E.g. C over /mnt/win: "C:\A\B" gives rest "/A/B" and so "/mnt/win/A/B".
  return folder + rest;
}

bool DriveMap::ToWindows(const std::string& host_path, std::string* windows_path) const {
  std::lock_guard<std::mutex> lock(mu_);
  // The longest mapped folder that holds the path wins.
  const std::string* best = nullptr;
  char best_drive = 0;
  for (const auto& [drive, folder] : folders_) {
    // A folder holds a path only up to a part boundary: /mnt/win holds /mnt/win/A but not
    // /mnt/winx; the empty host-root folder holds any absolute path.
    bool inside = host_path.compare(0, folder.size(), folder) == 0 &&
                  (host_path.size() == folder.size() || host_path[folder.size()] == '/');
    if (inside && (!best || folder.size() > best->size())) {
      best = &folder;
      best_drive = drive;
    }
  }
  if (!best) return false;
  // E.g. /mnt/win/A/B under C gives "\A\B", so "C:\A\B"; the folder itself gives "C:\".
  std::string rest = host_path.substr(best->size());
  for (char& c : rest) {
    if (c == '/') c = '\\';
  }
  if (rest.empty()) rest = "\\";
  *windows_path = std::string(1, best_drive) + ":" + rest;
  return true;
}

namespace {

// The parts of rest ('\\' or '/' between them) joined by '/', without empty
// and "." parts; false when one is "..".
bool RelativeParts(const std::string& rest, std::string* relative) {
  relative->clear();
  size_t start = 0;
  // Running while start <= size reads the last part; doubled, leading or trailing separators only
  // yield empty parts, which are skipped.
  while (start <= rest.size()) {
    size_t end = rest.find_first_of("\\/", start);
    if (end == std::string::npos) end = rest.size();
    std::string part = rest.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return false;
    if (!relative->empty()) relative->push_back('/');
    *relative += part;
  }
  return true;
}

}  // namespace

HostPlace DriveMap::Locate(const std::string& path) const {
  HostPlace place;
  std::string root;
  std::string rest;
  bool confined = false;
  bool any_confined = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    any_confined = !confined_.empty();
    char drive = path.size() >= 2 && path[1] == ':' ? DriveLetter(path[0]) : 0;
    if (drive != 0) {
      auto it = folders_.find(drive);
      // A mapped drive that is not confined falls through to ToHost like any other path.
      if (it != folders_.end() && confined_.count(drive) != 0) {
        confined = true;
        root = it->second;
        rest = path.substr(2);
      } else if (it == folders_.end() && any_confined) {
        place.kind = HostPlace::kRefused;  // a drive the volume names but the host lacks
        return place;
      }
    } else if (!path.empty() && path[0] == '/') {
      // A host path inside a confined folder is below it as well.
      for (char letter : confined_) {
        // Confined letters are tried in letter order and the first folder holding the path wins,
        // not the longest; at() cannot miss because AddFolder and Remove always change a letter in
        // both sets together.
        const std::string& folder = folders_.at(letter);
        if (path.compare(0, folder.size(), folder) == 0 &&
            (path.size() == folder.size() || path[folder.size()] == '/')) {
          confined = true;
          root = folder;
          rest = path.substr(folder.size());
          break;
        }
      }
    } else if (any_confined && path.find_first_of("\\:") != std::string::npos) {
      // A Windows path without a drive ("\\x", "x\\y", "\\\\server\\share"):
      // taken as it stands it would name the host's working folder.
      place.kind = HostPlace::kRefused;
      return place;
    }
  }
  // Kind stays kHost here, with the path translated as ToHost does.
  if (!confined) {
    place.host = ToHost(path);
    return place;
  }
  // E.g. C confined over /mnt/win: "C:\A\.\B" gives root "/mnt/win" and relative "A/B", while
  // "C:\A\..\B" is refused.
  place.root = root.empty() ? "/" : root;
  if (!RelativeParts(rest, &place.relative)) {
    place.kind = HostPlace::kRefused;
    return place;
  }
  place.kind = HostPlace::kBeneath;
  return place;
}

void DriveMap::NoteRefusal(const std::string& path) {
  std::lock_guard<std::mutex> lock(mu_);
  // Paths already kept are not counted twice; once the list is full, every further new path,
  // repeats included, only raises the overflow count.
  if (refused_.count(path) != 0) return;
  if (refusals_.size() >= kMaxNotedRefusals) {
    ++more_refusals_;
    return;
  }
  refused_.insert(path);
  refusals_.push_back(path);
}

std::vector<std::string> DriveMap::TakeRefusals(size_t* more) {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<std::string> taken;
  taken.swap(refusals_);
  // Clearing the seen set with the list lets a path refused again after this call be noted anew.
  refused_.clear();
  *more = more_refusals_;
  more_refusals_ = 0;
  return taken;
}

DriveMap& ProcessDriveMap() {
  static DriveMap* map = new DriveMap;  // never destroyed: usable until exit
  return *map;
}
