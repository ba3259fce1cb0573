// Runs the report worker over one withheld finding, without a status
// dialog, so that a test can run it from a program folder of its own:
//   qxtest_report.exe
// The finding is threat "Folder Test", file C:\folder\test.txt.
#include <windows.h>

#include "db/item_kind.h"
#include "db/threat_record.h"
#include "report/win/report_worker.h"

int main() {
  ThreatRecord threat;
  threat.name = "Folder Test";
  threat.confirm = 1;
  ReportSet set;
  set.emplace(&threat, FoundItem{kKindFile, "C:\\folder\\test.txt", &threat});
  ReportWorkerParams params;
  params.dialog = nullptr;
  params.reportSet = &set;
  return static_cast<int>(ReportWorkerProc(&params));
}
