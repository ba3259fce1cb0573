// One finding of a scan and the ordered list of them that the results page
// shows; the threat is owned by the threat database.
#ifndef QX_SCAN_FOUND_ITEM_H_
#define QX_SCAN_FOUND_ITEM_H_

#include <string>
#include <vector>

struct ThreatRecord;

struct FoundItem {
  int kind = 0;  // ItemKind, 0 to 6
  std::string path;
  const ThreatRecord* threat = nullptr;
};

// Emptied when a scan starts, appended only by the scan thread.
using FoundList = std::vector<FoundItem>;

#endif  // QX_SCAN_FOUND_ITEM_H_
