// One finding of a scan and the ordered list of them that the results page
// shows; the threat is owned by the threat database.
#ifndef QX_SCAN_FOUND_ITEM_H_
#define QX_SCAN_FOUND_ITEM_H_

#include <string>
#include <utility>
#include <vector>

struct ThreatRecord;

struct FoundItem {
  FoundItem() = default;
  FoundItem(int kind_in, std::string path_in, const ThreatRecord* threat_in, std::string value_name_in = {},
            std::string image_path_in = {})
      : kind(kind_in),
        path(std::move(path_in)),
        threat(threat_in),
        value_name(std::move(value_name_in)),
        image_path(std::move(image_path_in)) {}

  int kind = 0;  // ItemKind, 0 to 6
  std::string path;
  const ThreatRecord* threat = nullptr;
  // A registry value's own name as enumerated; path is its key's path, ""
  // and this name. Kept apart because the name may hold "" itself.
  std::string value_name;
  // A process's executable, full path: the file that was found, while path
  // keeps the name the snapshot reports, as the list and the logs show it.
  // Removal ends only the processes of this image.
  std::string image_path;
};

// Emptied when a scan starts, appended only by the scan thread.
using FoundList = std::vector<FoundItem>;

#endif  // QX_SCAN_FOUND_ITEM_H_
