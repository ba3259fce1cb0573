// CWizardFrameDlg is the main window: a modal dialog that shows one wizard
// page at a time above its Close, Next and Previous buttons, with the menu.
#ifndef QX_APP_WIN_WIZARD_FRAME_DLG_H_
#define QX_APP_WIN_WIZARD_FRAME_DLG_H_

#include <cstdint>

#include "app/win/addon_library.h"
#include "app/win/custom_options_page.h"
#include "app/win/db_loading_page.h"
#include "app/win/method_selection_page.h"
#include "app/win/results_page.h"
#include "app/win/scanning_page.h"
#include "fw/win/controls.h"
#include "fw/win/dialog.h"

class CWizardFrameDlg : public CDialog {
 public:
  // Which page is current (2 is not used).
  enum PageState : int32_t { kMethodPage = 0, kScanningPage = 1, kCustomPage = 3, kResultsPage = 4 };

  // The frame's one timer: the start-up tip on its first tick.
  static constexpr UINT_PTR kStartupTimer = 100;
  // The version handed to the catalog.
  static const char kVersion[];

  // Binds the catalog add-on: a missing one is reported before the frame
  // shows.
  explicit CWizardFrameDlg(CWnd* parent = nullptr);
  ~CWizardFrameDlg() override;

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange* dx) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  int32_t State() const { return m_nState; }
  CQuellixMethodSelection& MethodPage() { return m_pageMethod; }
  CSpyWareCustomSearchOptions& CustomPage() { return m_pageCustom; }
  CQuellixScanningGlg& ScanningPage() { return m_pageScanning; }
  CListOfSpywareFoundDlg& ResultsPage() { return m_pageResults; }
  CQuellixDbLoadingDlg& LoadingPage() { return m_pageLoading; }
  // True while the threat database loads: Next is refused meanwhile.
  bool IsDatabaseLoading() const { return m_bDbLoading; }
  // Whether "Check for updates" may run: on the method or custom page, with
  // no database load under way.
  bool CanCheckForUpdates() const;

 protected:
  void OnNext();
  void OnPrevious();
  void OnClose();
  void OnHelpFile();
  void OnAbout();
  void OnTipOfTheDay();
  void OnTimer(UINT_PTR id);
  // The menu's own commands; false for commands that are not the frame's.
  bool OnMenuCommand(UINT id);
  void OnStartScan();
  void OnShowResults();
  void OnEnableNav(WPARAM previous, LPARAM next);
  void OnDbLoading(bool loading);
  // Before a scan: when vizuz.dat changed since it was loaded (another
  // instance updated it), loads it again and lets Next go on after; true
  // when it did.
  bool ReloadChangedDatabaseFirst();
  // Ends the scan thread before a page that reads the found list or rebuilds
  // the options shows (see CQuellixScanningGlg::EndScan); false, doing
  // nothing, while an earlier call still waits.
  bool EndScanFirst();
  // Creates the loading page, which moves on to the scanning page at once.
  void StartScanThroughLoadingPage();
  // Places a page at (0, 1) in the client area, keeping its size and z-order.
  static void PlacePage(CWnd& page);
  // Draws the icon in the client area while the frame is minimised.
  void PaintMinimized();

  CCatalogAddon m_catalog;
  CButton m_btnClose;
  CButton m_btnNext;
  CButton m_btnPrevious;
  CListOfSpywareFoundDlg m_pageResults;
  CQuellixDbLoadingDlg m_pageLoading;
  CQuellixMethodSelection m_pageMethod;
  CQuellixScanningGlg m_pageScanning;
  CSpyWareCustomSearchOptions m_pageCustom;
  HICON m_hIcon;
  HICON m_hSmallIcon;
  int32_t m_nState;
  bool m_bDbLoading;
  bool m_bNextAfterLoad;  // Next was put off until a reload ends
  bool m_bEndingScan;  // true while EndScanFirst waits
};

#endif  // QX_APP_WIN_WIZARD_FRAME_DLG_H_
