#include "app/win/method_selection_page.h"

#include <memory>
#include <string>

#include "app/win/option_pages.h"
#include "app/win/process_objects.h"
#include "base/env.h"
#include "base/win/program_settings.h"
#include "db/threat_database.h"
#include "db/win/load_db_thread.h"
#include "fw/win/message_box.h"
#include "fw/win/module.h"
#include "res/messages.h"
#include "res/resource.h"
#include "scan/option_builder.h"
#include "scan/scan_lifetime.h"
#include "scan/scan_options.h"
#include "scan/scan_platform.h"
#include "update/win/update_dlg.h"
#include "vault/win/ignore_list_dlg.h"
#include "vault/win/quarantined_items_list_dlg.h"

ScanPlatform* OptionPlatform() {
  static std::unique_ptr<ScanPlatform> platform = NewPlatformScanPlatform(TheThreatDatabase().PathVariables());
  return platform.get();
}

CQuellixMethodSelection::CQuellixMethodSelection(CWnd* parent)
    : CPageDialog(IDD, parent), m_nMethod(kExpress), m_pLoadThread(nullptr) {}

CQuellixMethodSelection::~CQuellixMethodSelection() {
  // The frame is going while a load runs: close the progress window first,
  // so that the thread's progress messages fail at once, then let it end.
  if (m_pLoadThread) {
    m_progress.DestroyWindow();
    FinishLoadThread();
  }
}

void CQuellixMethodSelection::DoDataExchange(CDataExchange* dx) {
  CPageDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_METHOD_DESCRIPTION, m_stDescription);
}

namespace {

// The description's link names the maker's web server by this word, so
// that it follows the server setting.
const char kMakerSiteWord[] = "%MakerSite%";

}  // namespace

void CQuellixMethodSelection::SetUpDescription() {
  m_stDescription.SetLabelBkColor(GetSysColor(COLOR_BTNFACE));
  std::string text = m_stDescription.GetWindowText();
  size_t at = text.find(kMakerSiteWord);
  if (at == std::string::npos) return;
  text.replace(at, sizeof kMakerSiteWord - 1, ConfiguredMakerServer().BaseUrl());
  m_stDescription.SetWindowText(text.c_str());
}

BOOL CQuellixMethodSelection::OnInitDialog() {
  CPageDialog::OnInitDialog();
  m_nMethod = kExpress;
  CheckDlgButton(IDC_METHOD_EXPRESS, BST_CHECKED);
  CheckDlgButton(IDC_METHOD_DEEP, BST_UNCHECKED);
  CheckDlgButton(IDC_METHOD_CUSTOM, BST_UNCHECKED);
  SetHeuristicLevelSetting(0);

  // The options' bold font, made once from the page's own.
  CFont& bold = OptionBoldFont();
  if (!bold.GetSafeHandle()) {
    LOGFONTA font = {};
    HFONT page_font = GetFont();
    if (page_font && GetObjectA(page_font, sizeof font, &font)) {
      font.lfWeight = FW_BOLD;
      bold.CreateFontIndirect(&font);
    }
  }
  if (bold.GetSafeHandle()) {
    for (int id : {IDC_METHOD_EXPRESS, IDC_METHOD_DEEP, IDC_METHOD_CUSTOM})
      ::SendMessageA(GetDlgItem(id), WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(bold)), TRUE);
  }
  SetUpDescription();

  if (g_startupLoad) StartLoad();
  return TRUE;
}

BOOL CQuellixMethodSelection::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_METHOD_EXPRESS:
        m_nMethod = kExpress;
        return TRUE;
      case IDC_METHOD_DEEP:
        m_nMethod = kDeep;
        return TRUE;
      case IDC_METHOD_CUSTOM:
        m_nMethod = kCustom;
        return TRUE;
      case IDC_METHOD_IGNORE_LIST:
        OnIgnoreList();
        return TRUE;
      case IDC_METHOD_QUARANTINE_LIST:
        OnQuarantineList();
        return TRUE;
      case IDC_METHOD_UPDATE:
        OnCheckUpdates();
        return TRUE;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

LRESULT CQuellixMethodSelection::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DB_LOADED:
      OnDbLoaded(wParam);
      return 0;
  }
  return CPageDialog::WindowProc(message, wParam, lParam);
}

// The options are rebuilt only once no scan thread reads them; the frame
// lets no page rebuild them before a stopped scan has ended, so this waits
// for nothing in practice.
void CQuellixMethodSelection::BuildExpressOptions() {
  TheScanLifetime().Retire();
  ::BuildExpressOptions(OptionPlatform(), &TheScanOptions());
}

void CQuellixMethodSelection::BuildDeepOptions() {
  TheScanLifetime().Retire();
  ::BuildDeepOptions(OptionPlatform(), &TheScanOptions());
}

void CQuellixMethodSelection::OnIgnoreList() {
  // Also while a scan runs: the list guards itself against the scan's reads.
  CIgnoreListDlg dialog(TheIgnoreList(), this);
  dialog.DoModal();
}

void CQuellixMethodSelection::OnQuarantineList() {
  CQuarantinedItemsListDlg dialog(TheThreatDatabase().PathVariables(), this);
  dialog.DoModal();
}

void CQuellixMethodSelection::OnCheckUpdates() {
  // A load in progress owns the database and its file.
  if (IsLoading()) return;
  CUpdateDlg dialog;
  if (dialog.DoModal() == IDOK) ReloadDatabase();
}

void CQuellixMethodSelection::ReloadDatabase() {
  if (IsLoading()) return;
  // Findings of an earlier scan point into the threats about to go.
  TheFoundList().clear();
  TheThreatDatabase().Clear();
  StartLoad();
}

CQuellixMethodSelection::FileStamp CQuellixMethodSelection::StampOfDatabase() {
  FileStamp stamp;
  stamp.taken = true;
  WIN32_FILE_ATTRIBUTE_DATA data;
  const std::string path = Env::Default()->ProgramFolder() + "vizuz.dat";
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return stamp;
  stamp.exists = true;
  stamp.size_high = data.nFileSizeHigh;
  stamp.size_low = data.nFileSizeLow;
  stamp.written = data.ftLastWriteTime;
  return stamp;
}

bool CQuellixMethodSelection::DatabaseFileChanged() const {
  if (!m_loadedStamp.taken) return false;
  const FileStamp now = StampOfDatabase();
  return now.exists != m_loadedStamp.exists || now.size_high != m_loadedStamp.size_high ||
         now.size_low != m_loadedStamp.size_low ||
         CompareFileTime(&now.written, &m_loadedStamp.written) != 0;
}

void CQuellixMethodSelection::StartLoad() {
  if (m_pLoadThread) return;
  // Taken before the load reads the file: a change during the load is seen
  // as one afterwards.
  m_loadedStamp = StampOfDatabase();
  std::string caption = AfxLoadString(IDS_PLEASE_WAIT);
  std::string text = AfxLoadString(IDS_PREPARING_DATABASE);
  HWND bar = m_progress.Show(caption.c_str(), text.c_str(), this);
  m_pLoadThread = new CLoadDbThread(TheThreatDatabase(), bar, m_hWnd);
  // No scan may read the database until the load has finished, and no
  // update may replace its file.
  ::SendMessageA(GetParent(), WM_WIZ_DB_LOADING, 1, 0);
  ::EnableWindow(GetDlgItem(IDC_METHOD_UPDATE), FALSE);
  if (!m_pLoadThread->CreateThread()) {
    delete m_pLoadThread;
    m_pLoadThread = nullptr;
    OnDbLoaded(0);
  }
}

void CQuellixMethodSelection::FinishLoadThread() {
  if (!m_pLoadThread) return;
  HANDLE thread = m_pLoadThread->m_hThread;
  while (thread && MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);  // answers sent messages
  }
  delete m_pLoadThread;
  m_pLoadThread = nullptr;
}

void CQuellixMethodSelection::OnDbLoaded(WPARAM result) {
  m_progress.DestroyWindow();
  if (result == 0) {
    AfxMessageBox(IDS_DATABASE_LOADING_ERROR, MB_ICONERROR);
    PostQuitMessage(0);
  }
  FinishLoadThread();
  ::EnableWindow(GetDlgItem(IDC_METHOD_UPDATE), TRUE);
  HWND frame = GetParent();
  // After a failure the posted quit ends the program; Next stays refused.
  if (result != 0) ::SendMessageA(frame, WM_WIZ_DB_LOADING, 0, 0);
  if (frame) {
    ::SetForegroundWindow(frame);
    ::SetFocus(frame);
  }
}
