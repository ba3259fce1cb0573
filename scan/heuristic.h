// The heuristic check: executables whose base name is only digits and the
// characters ! : ? are reported as the built-in "Possible Trojan".
#ifndef QX_SCAN_HEURISTIC_H_
#define QX_SCAN_HEURISTIC_H_

#include <string>

class CThreatDatabase;
struct ThreatRecord;

// The heuristic threat of the database when the file name qualifies, else
// null.
const ThreatRecord* HeuristicCheck(const CThreatDatabase& db, const std::string& path);

#endif  // QX_SCAN_HEURISTIC_H_
