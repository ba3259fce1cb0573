// The text of the investigation report: one line per withheld finding, in
// the report set's order, "<threat>;<type keyword>=<value>" and CR LF.
#ifndef QX_REPORT_REPORT_FILE_H_
#define QX_REPORT_REPORT_FILE_H_

#include <string>

#include "scan/scan_driver.h"

// "typeProcess", "typeDLL", ... for the item kinds 0 to 6; empty otherwise.
const char* ReportTypeKeyword(int kind);

// One line of the report, its CR LF included. Nothing is quoted or escaped.
std::string ReportLine(const std::string& threat_name, int kind, const std::string& value);

// Every entry of the report set, grouped by threat as the set orders them.
std::string ReportText(const ReportSet& report_set);

#endif  // QX_REPORT_REPORT_FILE_H_
