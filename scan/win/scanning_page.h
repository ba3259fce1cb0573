// CQuellixScanningGlg is the wizard page shown while a scan runs: thirteen
// counters, the item being examined and "Stop"; it owns the scan's threads.
#ifndef QX_SCAN_WIN_SCANNING_PAGE_H_
#define QX_SCAN_WIN_SCANNING_PAGE_H_

#include <windows.h>

#include "fw/win/controls.h"
#include "fw/win/dialog.h"
#include "ui/win/title_label.h"

class CObserverThread;
class CScanThread;
struct ScanStatus;

class CQuellixScanningGlg : public CDialog {
 public:
  enum { IDD = 132 };

  explicit CQuellixScanningGlg(CWnd* parent = nullptr);
  ~CQuellixScanningGlg() override;

  // Empties the found list, retires an earlier scan thread and starts a new
  // scan thread with its observer. Called by the frame once the page shows.
  void StartScan();
  // Stops the observer and asks the scan thread to stop; both are then
  // forgotten (they end by themselves).
  void StopThreads();

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The scan thread of the current or last scan (null once forgotten).
  CScanThread* ScanThread() const { return m_pScanThread; }

 protected:
  void OnStop();
  LRESULT OnScanStatus(const ScanStatus& status);
  // Tells the observer to stop; it deletes itself when its thread ends.
  void StopObserver();
  HBRUSH OnCtlColor(HDC dc, HWND control);

  CScanThread* m_pScanThread;
  CObserverThread* m_pObserver;
  CTitleLabel m_stTitle;
  CButton m_btnStop;
};

#endif  // QX_SCAN_WIN_SCANNING_PAGE_H_
