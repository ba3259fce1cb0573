// CQuellixScanningGlg is the wizard page shown while a scan runs: thirteen
// counters, the item being examined and "Stop"; it runs the observer and
// starts and stops the scan thread through the scan lifetime.
#ifndef QX_APP_WIN_SCANNING_PAGE_H_
#define QX_APP_WIN_SCANNING_PAGE_H_

#include <windows.h>

#include "fw/win/controls.h"
#include "ui/win/page_dialog.h"

class CObserverThread;
class Env;
class CScanThread;
struct ScanStatus;

class CQuellixScanningGlg : public CPageDialog {
 public:
  enum { IDD = 132 };

  explicit CQuellixScanningGlg(CWnd* parent = nullptr);
  ~CQuellixScanningGlg() override;

  // Retires an earlier scan thread, then empties the found list and starts a
  // new scan thread with its observer. Called by the frame once the page
  // shows.
  void StartScan();
  // Stops the observer and asks the scan thread to stop; it ends by itself.
  void StopThreads();

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The Env the page's scans read files through: the platform's unless a
  // test gives one of its own, which must outlive the scans.
  void SetScanEnv(Env* env) { m_pEnv = env; }

  // The scan thread of the current scan, or of a stopped one still
  // finishing (null once it has ended and been let go).
  CScanThread* ScanThread() const;

  // Stops the scan and returns once its thread has ended and been let go,
  // so that the found list may be read and the options rebuilt. A stopped
  // thread still finishes the item in hand: meanwhile the page says the scan
  // is stopping and the window goes on handling its messages.
  void EndScan();

 protected:
  void OnStop();
  LRESULT OnScanStatus(const ScanStatus& status);
  // Tells the observer to stop; it deletes itself when its thread ends.
  void StopObserver();
  HBRUSH OnCtlColor(HDC dc, HWND control);

  CObserverThread* m_pObserver;
  Env* m_pEnv;
  CButton m_btnStop;
};

#endif  // QX_APP_WIN_SCANNING_PAGE_H_
