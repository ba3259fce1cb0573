// The report worker: writes the withheld findings to a report file in the
// temporary folder and mails it to the investigation team, telling the
// status dialog what it does. Runs on a thread of its own.
#ifndef QX_REPORT_WIN_REPORT_WORKER_H_
#define QX_REPORT_WIN_REPORT_WORKER_H_

#include <windows.h>

#include <atomic>
#include <string>

#include "scan/scan_driver.h"

struct ReportWorkerParams {
  HWND dialog;                   // the status dialog; null: no status is shown
  const ReportSet* reportSet;    // read only until the report file is written
  // Set once the worker no longer reads the report set or this block: the
  // last thing it does with them.
  std::atomic<bool> reportSetReleased{false};
};

// The thread procedure; `params` is a ReportWorkerParams. Returns 0.
unsigned __stdcall ReportWorkerProc(void* params);

// "<temporary folder><new UUID>.txt".
std::string NewReportPath();

#endif  // QX_REPORT_WIN_REPORT_WORKER_H_
