// The findings of a quellix-scan --json run, for the tests of the console
// tool: each finding's type and path, and with a cleaning its outcome and why.
#ifndef QX_TESTS_WIN_SCAN_JSON_H_
#define QX_TESTS_WIN_SCAN_JSON_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.h"

struct ScanFinding {
  std::string path, type, outcome, why;
};

// The findings of one scan's document (or of one user's entry).
inline std::vector<ScanFinding> FindingsOf(const JsonValue& doc) {
  std::vector<ScanFinding> out;
  const JsonValue* findings = doc.Find("findings");
  if (findings == nullptr) return out;
  for (const JsonValue& f : findings->Items()) {
    ScanFinding a;
    a.path = f.Find("path")->AsString();
    a.type = f.Find("type")->AsString();
    if (const JsonValue* v = f.Find("outcome")) a.outcome = v->AsString();
    if (const JsonValue* v = f.Find("why")) a.why = v->AsString();
    out.push_back(a);
  }
  return out;
}

inline std::vector<ScanFinding> ScanFindings(const std::string& json) {
  JsonValue doc;
  std::string error;
  EXPECT_TRUE(ParseJson(json, &doc, &error)) << error << "\n" << json;
  return FindingsOf(doc);
}

#endif  // QX_TESTS_WIN_SCAN_JSON_H_
