// CInvestigationReport is what a scan does at its end with the findings it
// withheld: it asks the user, shows the sending dialog on a thread of its
// own and waits while the report worker writes the report and mails it.
#ifndef QX_REPORT_WIN_INVESTIGATION_REPORT_H_
#define QX_REPORT_WIN_INVESTIGATION_REPORT_H_

#include <functional>

#include "scan/scan_driver.h"

class CInvestigationReport : public ScanReportHook {
 public:
  // `stop_requested` tells whether the scan has been asked to stop (Stop,
  // or Close of the program); null: never.
  explicit CInvestigationReport(std::function<bool()> stop_requested = nullptr);

  // On the scan thread. Returns at once for an empty set or a stopped scan.
  // A stop while the question is shown closes it; a stop while the mail
  // client has the message ends the wait once the worker no longer reads
  // the set, and the worker is left to finish, or to end with the process.
  void ReportWithheld(const ReportSet& withheld) override;

 private:
  bool Stopped() const { return m_stopRequested && m_stopRequested(); }
  // Message 161 with its OK button.
  void AskToContinue();

  std::function<bool()> m_stopRequested;
};

#endif  // QX_REPORT_WIN_INVESTIGATION_REPORT_H_
