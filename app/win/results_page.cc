/*
 * Fills the results page from the program's found list and runs its commands on the selected or
 * checked rows. Each row keeps its finding's position in the found list as item data, and
 * FindingOfRow maps that back, so every command goes through the lookup. Ignore adds to the ignore
 * list and saves it. Delete passes every row to the removal engine and drops the rows it reports.
 * Quarantine gathers requests in the shared work list and hands them to a job run under a modal
 * progress dialog.
 */
#include "app/win/results_page.h"

#include <vector>

#include "app/win/process_objects.h"
#include "db/item_kind.h"
#include "db/threat_record.h"
#include "fw/win/message_box.h"
#include "fw/win/module.h"
#include "remedy/log_file.h"
#include "remedy/win/removal_engine.h"
#include "remedy/win/spyware_info_dlg.h"
#include "res/resource.h"
#include "ui/win/kind_images.h"
#include "vault/ignore_list.h"
#include "vault/quarantine_item.h"
#include "vault/win/ignore_list_notice.h"
#include "vault/win/quarantine_processing_dlg.h"
#include "vault/win/quarantine_thread.h"

namespace {

// A finding without a threat record shows an empty name.
const char* ThreatName(const FoundItem& finding) {
  return finding.threat != nullptr ? finding.threat->name.c_str() : "";
}

// A path as a message names it: very long ones by their start.
std::string ShortenedForMessage(const std::string& path) {
  // A path of 200 characters becomes its first 120 plus "...", 123 in all; a path of 120 or fewer
  // stays whole.
  constexpr size_t kShown = 120;
  return path.size() <= kShown ? path : path.substr(0, kShown) + "...";
}

}  // namespace

CListOfSpywareFoundDlg::CListOfSpywareFoundDlg(CWnd* parent) : CPageDialog(IDD, parent) {}

CListOfSpywareFoundDlg::~CListOfSpywareFoundDlg() = default;

void CListOfSpywareFoundDlg::DoDataExchange(CDataExchange* dx) {
  CPageDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_RESULTS_LIST, m_list);
}

BOOL CListOfSpywareFoundDlg::OnInitDialog() {
  CPageDialog::OnInitDialog();
  FillList();
  return TRUE;
}

void CListOfSpywareFoundDlg::FillList() {
  CImageList& images = KindImageList();
  InsertFindingColumns(m_list);
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES |
                          LVS_EX_FULLROWSELECT);
  m_list.SetImageList(images, LVSIL_SMALL);

  // Rows go in only while the scan log is open: without Log\Found\ the page
  // shows its columns and nothing else.
  CLogFile log;
  if (!log.Open(LogFolderPath(kFoundLogFolder))) return;
  const FoundList& found = TheFoundList();
  for (size_t i = 0; i < found.size(); ++i) {
    const FoundItem& finding = found[i];
    // InsertItem may place the row somewhere other than index i, so the returned row is used, and
    // i is stored with it as item data.
    int row = m_list.InsertItem(static_cast<int>(i), ThreatName(finding), KindIconIndex(finding.kind));
    if (row < 0) continue;
    m_list.SetItemData(row, static_cast<DWORD_PTR>(i));
    m_list.SetItemText(row, 1, ItemKindName(finding.kind));
    m_list.SetItemText(row, 2, DangerLevelText(finding.threat != nullptr ? finding.threat->level : 1));
    m_list.SetItemText(row, 3, finding.path.c_str());
    log.Write(ScanLogEntry(finding));
  }
  log.Close();
}

const FoundItem* CListOfSpywareFoundDlg::FindingOfRow(int row) const {
  // A row out of range, or item data past the end of the found list, gives null rather than a
  // pointer beyond the list.
  if (row < 0 || row >= m_list.GetItemCount()) return nullptr;
  size_t index = static_cast<size_t>(m_list.GetItemData(row));
  const FoundList& found = TheFoundList();
  return index < found.size() ? &found[index] : nullptr;
}

void CListOfSpywareFoundDlg::OnShowInfo() {
  int row = m_list.GetNextItem(-1, LVNI_SELECTED);
  if (row < 0) return;
  ShowInfoForRow(row);
}

void CListOfSpywareFoundDlg::ShowInfoForRow(int row) {
  const FoundItem* finding = FindingOfRow(row);
  if (finding == nullptr || finding->threat == nullptr) return;
  CSpywareInfoDlg info(this);
  info.SetName(finding->threat->name);
  info.SetDescription(finding->threat->description);
  info.SetDanger(DangerLevelText(finding->threat->level));
  info.DoModal();
}

void CListOfSpywareFoundDlg::OnIgnore() {
  CIgnoreList& ignore = TheIgnoreList();
  bool any = false;
  bool saved = true;
  for (int row = 0; row < m_list.GetItemCount(); ++row) {
    if (!m_list.GetCheck(row)) continue;
    const FoundItem* finding = FindingOfRow(row);
    // Findings without a threat record are skipped and do not count as selected, so a selection of
    // only such rows gets the no-items message.
    if (finding == nullptr || finding->threat == nullptr) continue;
    any = true;
    // One failed add marks the batch as unsaved, but the remaining rows are still added.
    if (!ignore.add(MakeIgnoreEntry(finding->path, finding->kind, *finding->threat))) saved = false;
  }
  if (!any) {
    AfxMessageBox(IDS_NO_ITEMS_SELECTED, MB_ICONSTOP);
    return;
  }
  if (!ignore.save()) saved = false;
  if (saved) {
    AfxMessageBox(IDS_ADDED_TO_IGNORE_LIST, MB_ICONINFORMATION);
  } else if (ignore.keeps_file()) {
    // A file that was not read to its end is never overwritten; the user
    // hears that once, and the entries are in the list for this run.
    if (!TellOnceIfIgnoreListFileKept(ignore)) AfxMessageBox(IDS_ADDED_TO_IGNORE_LIST, MB_ICONINFORMATION);
  } else {
    // The entries are in the list for this run, but the file kept its old
    // contents: saying they were added would not survive a restart.
    AfxMessageBox(IDS_IGNORE_LIST_NOT_SAVED, MB_ICONSTOP);
  }
}

void CListOfSpywareFoundDlg::OnDelete() {
  std::vector<RemovalRow> rows;
  int count = m_list.GetItemCount();
  rows.reserve(static_cast<size_t>(count));
  for (int row = 0; row < count; ++row) {
    RemovalRow r;
    r.finding = FindingOfRow(row);
    // Every row goes in, checked or not, so the engine's row numbers match the list's; a row
    // without a finding is never checked.
    r.checked = r.finding != nullptr && m_list.GetCheck(row);
    rows.push_back(r);
  }
  RemovalOutcome outcome = DeleteCheckedFindings(rows, m_hWnd, TheThreatDatabase().PathVariables());
  // When the engine did not run, the list is left as it was.
  if (!outcome.ran) return;
  // From the bottom up, so the rows still to go keep their positions.
  for (auto it = outcome.rows_to_remove.rbegin(); it != outcome.rows_to_remove.rend(); ++it)
    m_list.DeleteItem(static_cast<int>(*it));
}

void CListOfSpywareFoundDlg::OnQuarantine() {
  std::vector<QuarantineRequest>& work = TheQuarantineWorkList();
  // Emptied here and again once the job holds the requests, so nothing from an earlier command
  // leaks in.
  work.clear();
  std::string refused;
  for (int row = 0; row < m_list.GetItemCount(); ++row) {
    if (!m_list.GetCheck(row)) continue;
    const FoundItem* finding = FindingOfRow(row);
    if (finding == nullptr) continue;
    // Processes and folders are not quarantined.
    int kind = QuarantineKindOfFinding(finding->kind);
    // A kind of 0 skips the row quietly: it joins neither the work nor the refused text.
    if (kind == 0) continue;
    QuarantineRequest request;
    if (MakeQuarantineRequest(kind, finding->path, finding->value_name, &request)) work.push_back(request);
    else refused += "\n" + ShortenedForMessage(finding->path);
  }
  // A path too long for the quarantine file is refused before anything of
  // the others is touched.
  if (!refused.empty())
    AfxMessageBox((AfxLoadString(IDS_PATHS_TOO_LONG) + refused).c_str(), MB_ICONSTOP);
  if (work.empty()) {
    // When every usable row was refused, that message has already been shown, so the no-items
    // message comes only when nothing was checked or could be quarantined.
    if (refused.empty()) AfxMessageBox(IDS_NO_ITEMS_SELECTED, MB_ICONSTOP);
    return;
  }
  CQuarantineThread* job = new CQuarantineThread(TheThreatDatabase().PathVariables());
  for (const QuarantineRequest& request : work) job->AddItem(request);
  work.clear();
  CQuarantineProcessingDlg progress(this);
  progress.SetJob(job);
  progress.SetMode(CQuarantineProcessingDlg::kQuarantine);
  if (progress.DoModal() != IDOK) {
    // Cancelled: no success message, but the rows stay, so the items that
    // went in before the cancel are named.
    if (!progress.Moved().empty()) {
      std::string moved;
      for (const std::string& path : progress.Moved()) moved += "\n" + ShortenedForMessage(path);
      AfxMessageBox((AfxLoadString(IDS_QUARANTINE_CANCELLED) + moved).c_str(), MB_ICONINFORMATION);
    }
    return;
  }
  // OK with no failures gives the plain success message; otherwise each path that stayed is named,
  // shortened.
  if (progress.Failures().empty()) {
    AfxMessageBox(IDS_QUARANTINED, MB_ICONINFORMATION);
    return;
  }
  std::string left;
  for (const std::string& path : progress.Failures()) left += "\n" + ShortenedForMessage(path);
  AfxMessageBox((AfxLoadString(IDS_NOT_QUARANTINED) + left).c_str(), MB_ICONSTOP);
}

BOOL CListOfSpywareFoundDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Only button clicks are handled here; any other notification from these controls goes on to the
  // base class.
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_RESULTS_SHOW_INFO: OnShowInfo(); return TRUE;
      case IDC_RESULTS_IGNORE: OnIgnore(); return TRUE;
      case IDC_RESULTS_DELETE: OnDelete(); return TRUE;
      case IDC_RESULTS_QUARANTINE: OnQuarantine(); return TRUE;
      default: break;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CListOfSpywareFoundDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header != nullptr && header->idFrom == IDC_RESULTS_LIST) {
    if (header->code == NM_DBLCLK) {
      const NMITEMACTIVATE* activate = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
      // A double click on empty space gives an iItem of -1 and opens nothing.
      if (activate->iItem >= 0) ShowInfoForRow(activate->iItem);
      *result = 0;
      return TRUE;
    }
    // Item changes, such as toggling a check box, are answered with 0 here and are not passed on
    // to the base class.
    if (header->code == LVN_ITEMCHANGED) {
      *result = 0;
      return TRUE;
    }
  }
  return CDialog::OnNotify(wParam, lParam, result);
}
