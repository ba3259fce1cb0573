/*
 * Lists the records in the program's Quarantine folder in three columns, the hidden third holding
 * each row's quarantine file path, and acts on the selected rows. Restore hands those files to a
 * quarantine thread run under a modal progress dialog, then shows the paths that failed. Delete
 * removes the files directly after a confirmation. Once either action goes ahead, the list is
 * rebuilt from the folder, so the rows show what is now on disk.
 */
#include "vault/win/quarantined_items_list_dlg.h"

#include <vector>

#include "base/env.h"
#include "fw/win/message_box.h"
#include "fw/win/module.h"
#include "res/resource.h"
#include "vault/quarantine_item.h"
#include "vault/quarantine_list.h"
#include "vault/quarantine_path.h"
#include "vault/win/list_dialog_look.h"
#include "vault/win/quarantine_processing_dlg.h"
#include "vault/win/quarantine_thread.h"

namespace {

constexpr int kCurrentPathColumn = 2;

std::string ListOfPaths(const std::vector<std::string>& paths) {
  std::string text;
  // Each path goes on its own line, cut to its first 120 characters plus "..." when longer; a
  // 150-character path shows 120 and the dots. No paths give an empty string.
  for (const std::string& p : paths) text += "\n" + (p.size() <= 120 ? p : p.substr(0, 120) + "...");
  return text;
}

}  // namespace

CQuarantinedItemsListDlg::CQuarantinedItemsListDlg(const PathVariableTable& folders, CWnd* parent)
    : CPageDialog(IDD, parent, kListDialog), m_folders(folders) {}

const std::string& CQuarantinedItemsListDlg::QuarantineFolder() {
  // A function-local static, worked out on the first call only.
  static const std::string folder = Env::Default()->ProgramFolder() + "Quarantine\\";
  return folder;
}

void CQuarantinedItemsListDlg::DoDataExchange(CDataExchange* dx) {
  CPageDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_QUARANTINE_ITEMS, m_list);
}

BOOL CQuarantinedItemsListDlg::OnInitDialog() {
  CPageDialog::OnInitDialog();
  ApplyListDialogLook(m_list);
  m_list.InsertColumn(0, AfxLoadString(IDS_COLUMN_TYPE).c_str(), LVCFMT_LEFT, 80);
  m_list.InsertColumn(1, AfxLoadString(IDS_COLUMN_ORIGINAL_PATH).c_str(), LVCFMT_LEFT, 300);
  // Present but hidden: the quarantine file of the row.
  m_list.InsertColumn(kCurrentPathColumn, AfxLoadString(IDS_COLUMN_CURRENT_PATH).c_str(), LVCFMT_LEFT, 0);
  Fill();
  return TRUE;
}

void CQuarantinedItemsListDlg::Fill() {
  const std::string& folder = QuarantineFolder();
  // row counts the inserted rows, so each insert appends; an insert that fails does not advance
  // it.
  int row = 0;
  // A damaged record is listed so that it can be deleted, never restored.
  for (const QuarantineListEntry& entry : ListQuarantine(Env::Default(), folder)) {
    int at = m_list.InsertItem(row, QuarantineListTypeName(entry.item), QuarantineKindIcon(entry.item.kind));
    if (at < 0) continue;
    m_list.SetItemText(at, 1, std::string(entry.item.Path()).c_str());
    m_list.SetItemText(at, kCurrentPathColumn, entry.file.c_str());
    ++row;
  }
}

void CQuarantinedItemsListDlg::OnRestore() {
  CQuarantineThread* job = new CQuarantineThread(m_folders, QuarantineFolder());
  for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED))
    job->AddQuarantineFile(m_list.GetItemText(row, kCurrentPathColumn));
  if (job->QuarantineFileCount() == 0) {
    // Nothing was selected: the thread never started, so this code still owns it and deletes it.
    delete job;
    return;
  }
  CQuarantineProcessingDlg progress(this);
  progress.SetJob(job);
  progress.SetMode(CQuarantineProcessingDlg::kRestore);
  if (progress.DoModal() == IDOK) {
    // Success only when every selected item came back.
    if (progress.Failures().empty()) {
      AfxMessageBox(IDS_RESTORED, MB_ICONINFORMATION);
    } else {
      AfxMessageBox((AfxLoadString(IDS_NOT_RESTORED) + ListOfPaths(progress.Failures())).c_str(), MB_ICONSTOP);
    }
  }
  // Refilled whatever the dialog returned, since some files may have moved before a cancel.
  m_list.DeleteAllItems();
  Fill();
}

void CQuarantinedItemsListDlg::OnDelete() {
  if (AfxMessageBox(IDS_DELETE_QUARANTINED, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED))
    Env::Default()->RemoveFile(m_list.GetItemText(row, kCurrentPathColumn));  // one already gone is no matter
  m_list.DeleteAllItems();
  Fill();
}

BOOL CQuarantinedItemsListDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_QUARANTINE_RESTORE:
        OnRestore();
        return TRUE;
      case IDC_QUARANTINE_LIST_DELETE:
        OnDelete();
        return TRUE;
      case IDC_QUARANTINE_LIST_CLOSE:
        // The close button ends the dialog through the cancel path.
        OnCancel();
        return TRUE;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}
