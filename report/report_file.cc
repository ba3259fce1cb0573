/*
 * Turns report entries into text lines. The kind indexes a table of seven keywords, and a kind
 * outside 0 to 6 gives an empty keyword. Each entry's threat comes from the set's key, or else
 * from the item itself.
 */
#include "report/report_file.h"

#include "db/threat_record.h"

namespace {

const char* const kTypeKeywords[] = {
    "typeProcess", "typeDLL", "typeRegistryValue", "typeRegistryKey", "typeFile", "typeFolder", "typeCookie",
};

}  // namespace

const char* ReportTypeKeyword(int kind) {
  if (kind < 0 || kind >= static_cast<int>(sizeof kTypeKeywords / sizeof kTypeKeywords[0])) return "";
  return kTypeKeywords[kind];
}

std::string ReportLine(const std::string& threat_name, int kind, const std::string& value) {
  std::string line = threat_name;
  line += ';';
  line += ReportTypeKeyword(kind);
  line += '=';
  line += value;
  line += "\r\n";
  return line;
}

std::string ReportText(const ReportSet& report_set) {
  std::string text;
  for (const auto& entry : report_set) {
    const FoundItem& item = entry.second;
    // The set's key wins over the item's own threat. With neither, the line starts with an empty
    // name, as in ";typeFile=C:\x".
    const ThreatRecord* threat = entry.first != nullptr ? entry.first : item.threat;
    text += ReportLine(threat != nullptr ? threat->name : std::string(), item.kind, item.path);
  }
  return text;
}
