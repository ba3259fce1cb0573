#include "base/posix/drive_map.h"

#include <cctype>

namespace {

char DriveLetter(char c) {
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return (c >= 'A' && c <= 'Z') ? c : 0;
}

}  // namespace

bool DriveMap::Add(char letter, const std::string& host_folder) {
  char drive = DriveLetter(letter);
  if (!drive || host_folder.empty()) return false;
  std::string folder = host_folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder == "/") folder.clear();  // the host root: "C:\A" -> "/A"
  std::lock_guard<std::mutex> lock(mu_);
  folders_[drive] = folder;
  return true;
}

bool DriveMap::AddOption(std::string_view option) {
  if (option.size() < 3 || option[1] != '=') return false;
  return Add(option[0], std::string(option.substr(2)));
}

void DriveMap::Remove(char letter) {
  std::lock_guard<std::mutex> lock(mu_);
  folders_.erase(DriveLetter(letter));
}

void DriveMap::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  folders_.clear();
}

bool DriveMap::Empty() const {
  std::lock_guard<std::mutex> lock(mu_);
  return folders_.empty();
}

std::string DriveMap::ToHost(const std::string& path) const {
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
  if (rest.empty()) return folder.empty() ? "/" : folder;
  if (rest[0] != '/') rest.insert(rest.begin(), '/');  // "C:A" is taken as "C:\A"
  return folder + rest;
}

bool DriveMap::ToWindows(const std::string& host_path, std::string* windows_path) const {
  std::lock_guard<std::mutex> lock(mu_);
  // The longest mapped folder that holds the path wins.
  const std::string* best = nullptr;
  char best_drive = 0;
  for (const auto& [drive, folder] : folders_) {
    bool inside = host_path.compare(0, folder.size(), folder) == 0 &&
                  (host_path.size() == folder.size() || host_path[folder.size()] == '/');
    if (inside && (!best || folder.size() > best->size())) {
      best = &folder;
      best_drive = drive;
    }
  }
  if (!best) return false;
  std::string rest = host_path.substr(best->size());
  for (char& c : rest) {
    if (c == '/') c = '\\';
  }
  if (rest.empty()) rest = "\\";
  *windows_path = std::string(1, best_drive) + ":" + rest;
  return true;
}

DriveMap& ProcessDriveMap() {
  static DriveMap* map = new DriveMap;  // never destroyed: usable until exit
  return *map;
}
