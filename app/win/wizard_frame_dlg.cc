/*
 * Drives the wizard: the frame owns the pages as members, keeps one showing according to m_nState,
 * and moves between them on Next, Previous, Close, the menu and the WM_WIZ_* messages. A scan
 * starts from the method or custom page, passes through the loading page, and runs on the scanning
 * page once WM_WIZ_START_SCAN arrives. WM_WIZ_SHOW_RESULTS then leads to the results page, and
 * Previous returns to the page whose options built the scan. WM_WIZ_DB_LOADING reports database
 * loads, which hold back Next and update checks. Showing results and going back from a scan both
 * end the scan thread first, through EndScanFirst.
 */
#include "app/win/wizard_frame_dlg.h"

#include <shellapi.h>

#include <memory>
#include <string>

#include "fw/win/module.h"
#include "res/messages.h"
#include "res/resource.h"
#include "res/version.h"

const char CWizardFrameDlg::kVersion[] = QX_VERSION_TEXT;

namespace {

const char kHelpFile[] = "Quellix Help.chm";
const char kTipsAppName[] = "Quellix Pro";

// LR_SHARED returns the system's shared copy of the icon, so the frame never destroys m_hIcon or
// m_hSmallIcon. The metric pair picks the size: SM_CXICON/SM_CYICON for the large icon and
// SM_CXSMICON/SM_CYSMICON for the small one.
HICON LoadProgramIcon(int metric_x, int metric_y) {
  return static_cast<HICON>(LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_PROGRAM), IMAGE_ICON,
                                       GetSystemMetrics(metric_x), GetSystemMetrics(metric_y), LR_SHARED));
}

// The start-up tip's binding: made at the timer's first tick, kept until
// the process ends.
std::unique_ptr<CTipsAddon>& StartupTips() {
  static std::unique_ptr<CTipsAddon> tips;
  return tips;
}

}  // namespace

// Every page gets the frame as its parent. State starts at the method page, matching what
// OnInitDialog shows.
CWizardFrameDlg::CWizardFrameDlg(CWnd* parent)
    : CDialog(IDD_WIZARD_FRAME, parent),
      m_pageResults(this),
      m_pageLoading(this),
      m_pageMethod(this),
      m_pageScanning(this),
      m_pageCustom(this),
      m_hIcon(LoadProgramIcon(SM_CXICON, SM_CYICON)),
      m_hSmallIcon(LoadProgramIcon(SM_CXSMICON, SM_CYSMICON)),
      m_nState(kMethodPage),
      m_bDbLoading(false),
      m_bNextAfterLoad(false),
      m_bEndingScan(false) {}

CWizardFrameDlg::~CWizardFrameDlg() = default;

// Binds the three CButton members to the dialog's controls, so that EnableWindow calls made on
// them reach the real buttons.
void CWizardFrameDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_FRAME_CLOSE, m_btnClose);
  DDX_Control(dx, IDC_FRAME_NEXT, m_btnNext);
  DDX_Control(dx, IDC_FRAME_PREVIOUS, m_btnPrevious);
}

// All pages sit at the same spot, so hiding one and showing another looks like one page replacing
// the other.
void CWizardFrameDlg::PlacePage(CWnd& page) {
  page.SetWindowPos(nullptr, 0, 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWizardFrameDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hSmallIcon, FALSE);
  // Cleared before the method page is created, because that creation can start a load that reports
  // itself through WM_WIZ_DB_LOADING. Clearing it afterwards could overwrite the report.
  m_bDbLoading = false;
  // Creating the method page starts the database load when start-up asked
  // for it.
  m_pageMethod.Create(CQuellixMethodSelection::IDD, this);
  PlacePage(m_pageMethod);
  m_pageMethod.ShowWindow(SW_SHOW);
  m_pageScanning.Create(CQuellixScanningGlg::IDD, this);
  PlacePage(m_pageScanning);
  m_pageScanning.ShowWindow(SW_HIDE);
  m_pageCustom.Create(CSpyWareCustomSearchOptions::IDD, this);
  PlacePage(m_pageCustom);
  m_pageCustom.ShowWindow(SW_HIDE);
  m_nState = kMethodPage;

  std::string caption = GetWindowText();
  m_catalog.InitAppInfo(caption.c_str(), kVersion);
  m_catalog.InitMenu(GetMenu());

  // Ticks every 200 ms until OnTimer finds the frame enabled and kills it.
  SetTimer(kStartupTimer, 200);
  SetForegroundWindow();
  return TRUE;
}

BOOL CWizardFrameDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  // Every command is the catalog's first.
  if (m_catalog.OnCommand(id)) return TRUE;
  switch (id) {
    case IDC_FRAME_CLOSE:
      OnClose();
      return TRUE;
    case IDC_FRAME_NEXT:
      OnNext();
      return TRUE;
    case IDC_FRAME_PREVIOUS:
      OnPrevious();
      return TRUE;
  }
  // A zero lParam marks a menu or accelerator command. A control's notification carries its window
  // handle, so only the first kind reaches OnMenuCommand.
  if (lParam == 0 && OnMenuCommand(id)) return TRUE;
  return CDialog::OnCommand(wParam, lParam);
}

bool CWizardFrameDlg::OnMenuCommand(UINT id) {
  switch (id) {
    case ID_FILE_CHECK_UPDATES:
      if (CanCheckForUpdates()) m_pageMethod.OnCheckUpdates();
      // Handled either way: when updates may not be checked, the item does nothing.
      return true;
    case ID_FILE_EXIT:
      PostQuitMessage(0);
      return true;
    case ID_TOOLS_IGNORE_LIST:
      m_pageMethod.OnIgnoreList();
      return true;
    case ID_TOOLS_QUARANTINE_LIST:
      m_pageMethod.OnQuarantineList();
      return true;
    case ID_HELP_HELP:
      OnHelpFile();
      return true;
    case ID_HELP_TIP_OF_THE_DAY:
      OnTipOfTheDay();
      return true;
    case ID_HELP_ABOUT:
      OnAbout();
      return true;
  }
  return false;
}

LRESULT CWizardFrameDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_PAINT:
      if (IsIconic()) {
        PaintMinimized();
        return 0;
      }
      break;
    case WM_QUERYDRAGICON:
      return reinterpret_cast<LRESULT>(m_hIcon);
    case WM_INITMENUPOPUP:
      // Re-evaluated each time a menu opens, so the item's grey state follows the current page and
      // load. The break lets the default handling continue.
      EnableMenuItem(reinterpret_cast<HMENU>(wParam), ID_FILE_CHECK_UPDATES,
                     MF_BYCOMMAND | (CanCheckForUpdates() ? MF_ENABLED : MF_GRAYED));
      break;
    case WM_WIZ_START_SCAN:
      OnStartScan();
      return 0;
    case WM_WIZ_SHOW_RESULTS:
      OnShowResults();
      return 0;
    case WM_WIZ_ENABLE_NAV:
      OnEnableNav(wParam, lParam);
      return 0;
    case WM_WIZ_DB_LOADING:
      OnDbLoading(wParam != 0);
      return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CWizardFrameDlg::OnOK() { CDialog::OnOK(); }

void CWizardFrameDlg::OnCancel() { CDialog::OnCancel(); }

// The loading page's window is created on demand. Later steps test its m_hWnd before hiding or
// destroying it.
void CWizardFrameDlg::StartScanThroughLoadingPage() {
  m_pageLoading.Create(CQuellixDbLoadingDlg::IDD, this);
}

void CWizardFrameDlg::OnNext() {
  switch (m_nState) {
    case kMethodPage: {
      // The scan reads the database: never before its load has finished.
      if (m_bDbLoading) return;
      // A negative value leaves Next doing nothing.
      int method = m_pageMethod.SelectedMethod();
      if (method < 0) return;
      // The custom page only gathers options, so it needs neither a finished load nor an unchanged
      // database yet.
      if (method == CQuellixMethodSelection::kCustom) {
        m_pageMethod.ShowWindow(SW_HIDE);
        m_pageCustom.ShowWindow(SW_SHOW);
        m_nState = kCustomPage;
        m_btnPrevious.EnableWindow(TRUE);
        return;
      }
      // When this returns true, the page stays as it is. OnDbLoading later posts a Next click,
      // which runs this case again against the fresh database.
      if (ReloadChangedDatabaseFirst()) return;
      m_btnNext.EnableWindow(FALSE);
      m_pageMethod.ShowWindow(SW_HIDE);
      // The options are built before the loading page exists, so the scan it leads to reads them.
      if (method == CQuellixMethodSelection::kExpress) m_pageMethod.BuildExpressOptions();
      else m_pageMethod.BuildDeepOptions();
      StartScanThroughLoadingPage();
      return;
    }
    case kCustomPage:
      if (m_bDbLoading) return;
      if (ReloadChangedDatabaseFirst()) return;
      if (!m_pageCustom.ValidateAndBuildOptions()) return;
      m_pageCustom.ShowWindow(SW_HIDE);
      m_btnNext.EnableWindow(FALSE);
      m_btnPrevious.EnableWindow(FALSE);
      StartScanThroughLoadingPage();
      return;
    case kScanningPage:
      // Sent rather than posted, so the results page is up before OnNext returns.
      SendMessage(WM_WIZ_SHOW_RESULTS);
      return;
    case kResultsPage:
      return;
  }
}

void CWizardFrameDlg::OnStartScan() {
  if (m_pageLoading.m_hWnd) m_pageLoading.ShowWindow(SW_HIDE);
  // Previous destroyed the scanning page's window: make it again, in place.
  if (!m_pageScanning.m_hWnd) m_pageScanning.Create(CQuellixScanningGlg::IDD, this);
  m_pageScanning.ShowWindow(SW_SHOW);
  m_btnClose.EnableWindow(TRUE);
  m_btnNext.EnableWindow(FALSE);
  m_btnPrevious.EnableWindow(FALSE);
  m_nState = kScanningPage;
  // The thread starts last, once the page is visible and the navigation buttons are set.
  m_pageScanning.StartScan();
}

// EndScan handles window messages while it waits, so a second Previous or results request can
// re-enter here. The flag makes such a nested call return false and its handler do nothing while
// the first call finishes.
bool CWizardFrameDlg::EndScanFirst() {
  if (m_bEndingScan) return false;
  m_bEndingScan = true;
  m_pageScanning.EndScan();
  m_bEndingScan = false;
  return true;
}

void CWizardFrameDlg::OnShowResults() {
  // The results page reads the found list: not while a stopped scan thread
  // may still append to it.
  if (!EndScanFirst()) return;
  if (m_pageScanning.m_hWnd) m_pageScanning.DestroyWindow();
  if (m_pageLoading.m_hWnd) m_pageLoading.DestroyWindow();
  // The results page is created once and kept until Previous destroys it. When Create fails, no
  // page is shown or placed.
  if (!m_pageResults.m_hWnd) m_pageResults.Create(CListOfSpywareFoundDlg::IDD, this);
  if (m_pageResults.m_hWnd) {
    m_pageResults.ShowWindow(SW_SHOW);
    PlacePage(m_pageResults);
  }
  m_btnNext.EnableWindow(FALSE);
  m_btnPrevious.EnableWindow(TRUE);
  m_nState = kResultsPage;
}

void CWizardFrameDlg::OnEnableNav(WPARAM previous, LPARAM next) {
  // Only the exact value 1 enables a button; any other value, 2 for instance, disables it.
  m_btnPrevious.EnableWindow(previous == 1);
  m_btnNext.EnableWindow(next == 1);
}

bool CWizardFrameDlg::ReloadChangedDatabaseFirst() {
  if (!m_pageMethod.m_hWnd || !m_pageMethod.DatabaseFileChanged()) return false;
  // Set before the reload starts, so that a load end reported during ReloadDatabase still finds
  // it.
  m_bNextAfterLoad = true;
  m_pageMethod.ReloadDatabase();
  return true;
}

void CWizardFrameDlg::OnDbLoading(bool loading) {
  m_bDbLoading = loading;
  // A scan asked for before a reload goes on once the database is in.
  if (!loading && m_bNextAfterLoad) {
    m_bNextAfterLoad = false;
    // Posted, so Next runs after this handler has updated m_bDbLoading. Its lParam carries Next's
    // window handle like a real click, so OnCommand never takes it for a menu command.
    PostMessage(WM_COMMAND, MAKEWPARAM(IDC_FRAME_NEXT, BN_CLICKED), reinterpret_cast<LPARAM>(m_btnNext.m_hWnd));
  }
  // Next belongs to the method and custom pages only.
  if (m_nState == kMethodPage || m_nState == kCustomPage) m_btnNext.EnableWindow(!loading);
}

bool CWizardFrameDlg::CanCheckForUpdates() const {
  // An update ends in a reload that empties the database: never under a
  // scan that reads it or a results page whose findings point into it.
  return (m_nState == kMethodPage || m_nState == kCustomPage) && !m_bDbLoading;
}

void CWizardFrameDlg::OnPrevious() {
  switch (m_nState) {
    case kScanningPage:
    case kResultsPage:
      // The pages behind rebuild the options a stopped scan may still read.
      if (!EndScanFirst()) return;
      // Goes back to the custom page when the scan came from custom options, and to the method
      // page otherwise.
      if (m_pageMethod.SelectedMethod() == CQuellixMethodSelection::kCustom) {
        m_pageCustom.ShowWindow(SW_SHOW);
        m_nState = kCustomPage;
        m_btnPrevious.EnableWindow(TRUE);
      } else {
        m_nState = kMethodPage;
        m_pageMethod.ShowWindow(SW_SHOW);
        m_btnPrevious.EnableWindow(FALSE);
      }
      m_btnNext.EnableWindow(!m_bDbLoading);
      // The scan's pages are destroyed rather than hidden. OnStartScan and OnShowResults create
      // them again when needed.
      if (m_pageScanning.m_hWnd) m_pageScanning.DestroyWindow();
      if (m_pageLoading.m_hWnd) m_pageLoading.DestroyWindow();
      if (m_pageResults.m_hWnd) m_pageResults.DestroyWindow();
      return;
    case kCustomPage:
      m_nState = kMethodPage;
      m_btnPrevious.EnableWindow(FALSE);
      m_pageCustom.ShowWindow(SW_HIDE);
      m_pageMethod.ShowWindow(SW_SHOW);
      return;
    case kMethodPage:
      return;
  }
}

void CWizardFrameDlg::OnClose() {
  // Stops the threads only on the scanning page. OnOK then ends the dialog.
  if (m_nState == kScanningPage) m_pageScanning.StopThreads();
  OnOK();
}

void CWizardFrameDlg::OnHelpFile() {
  // A missing help file is not reported.
  std::string folder = AfxModuleFolder(nullptr);
  std::string file = folder + kHelpFile;
  // The program folder is also the working directory of the help viewer.
  ShellExecuteA(m_hWnd, "open", file.c_str(), nullptr, folder.c_str(), SW_SHOWMAXIMIZED);
}

void CWizardFrameDlg::OnAbout() {
  CAboutAddon about;
  about.ShowAbout(AboutText(kVersion).c_str());
}

void CWizardFrameDlg::OnTipOfTheDay() {
  CTipsAddon tips;
  // The menu's tip uses a local binding. The start-up tip uses the static one, with 0 instead of
  // 1.
  tips.ShowTips(kTipsAppName, 1);
}

void CWizardFrameDlg::OnTimer(UINT_PTR id) {
  if (id != kStartupTimer) return;
  // A message box over the frame (a failed load, say) comes first: the tip
  // waits for a tick when the frame is free again, so that it never stands
  // in the way of a quit the box leads to.
  if (!IsWindowEnabled()) return;
  // Killed only after the enabled check, so the start-up tip shows once.
  KillTimer(kStartupTimer);
  std::unique_ptr<CTipsAddon>& tips = StartupTips();
  // Created on the first showing and kept for later use.
  if (!tips) tips.reset(new CTipsAddon);
  tips->ShowTips(kTipsAppName, 0);
}

void CWizardFrameDlg::PaintMinimized() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT rect;
  GetClientRect(&rect);
  int cx = GetSystemMetrics(SM_CXICON);
  int cy = GetSystemMetrics(SM_CYICON);
  // Centres the icon; for example, a 36×36 client area with a 32-pixel icon gives (36 - 32 + 1) /
  // 2 = 2 on each axis.
  DrawIcon(dc, (rect.right - rect.left - cx + 1) / 2, (rect.bottom - rect.top - cy + 1) / 2, m_hIcon);
  EndPaint(m_hWnd, &ps);
}
