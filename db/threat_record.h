// One threat of the database: what the results list, the logs and the
// information dialog show about a finding. Owned by CThreatDatabase.
#ifndef QX_DB_THREAT_RECORD_H_
#define QX_DB_THREAT_RECORD_H_

#include <cstdint>
#include <string>

struct ThreatRecord {
  std::string name;
  std::string description;
  std::string url;
  std::string text4;  // kept as loaded; read by nothing
  std::string text5;  // kept as loaded; read by nothing
  int32_t level = 0;    // 0 Low, 1 Medium, 2 High, anything else Medium
  int32_t confirm = 0;  // non-zero: findings are withheld until confirmed
};

// "Low", "Medium" or "High"; any other level reads "Medium".
const char* DangerLevelText(int32_t level);

#endif  // QX_DB_THREAT_RECORD_H_
