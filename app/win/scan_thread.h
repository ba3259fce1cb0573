// CScanThread runs one scan on its own thread: the portable scan driver over
// the Windows registry, folders and processes, with the program's database,
// ignore list, options and found list. The scan lifetime owns and deletes it.
#ifndef QX_APP_WIN_SCAN_THREAD_H_
#define QX_APP_WIN_SCAN_THREAD_H_

#include <memory>

#include "fw/win/thread.h"
#include "report/win/investigation_report.h"
#include "scan/scan_driver.h"
#include "scan/scan_lifetime.h"
#include "scan/scan_platform.h"
#include "scan/scan_status.h"

class CThreatDatabase;
class Env;
class CIgnoreList;
struct ScanOptions;

class CScanThread : public CWinThread, public ScanWorker {
 public:
  // The program's own database, ignore list, scan options and found list;
  // files are read through env. The platform is built here, so psapi.dll
  // is loaded by name now and freed with the object.
  explicit CScanThread(Env* env);
  ~CScanThread() override;

  BOOL InitInstance() override { return TRUE; }
  // The whole scan, once; the heuristic level is taken as it starts.
  int Run() override;

  // Starts the thread.
  bool Start() override { return CreateThread() != FALSE; }
  // From the UI thread: the scanners stop at their next test.
  void RequestStop() override { m_driver->RequestStop(); }
  bool StopRequested() const { return m_driver->StopRequested(); }
  // From the observer: the counters, and the current item under its lock.
  void CopyStatus(ScanStatus* status) const { m_driver->CopyStatus(status); }
  // The findings held back for want of confirmation; the end-of-scan
  // report has offered them to the investigation team by the end of Run.
  const ReportSet& ReportSetOfScan() const { return m_driver->report_set(); }

  // True once the thread has ended or when it never started.
  bool HasEnded() override;
  // Waits without a time limit for the thread to end (at once when it never
  // started or has ended).
  void WaitForEnd() override;

 private:
  CInvestigationReport m_report;
  std::unique_ptr<ScanPlatform> m_platform;
  std::unique_ptr<ScanDriver> m_driver;
};

#endif  // QX_APP_WIN_SCAN_THREAD_H_
