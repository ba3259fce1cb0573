/*
 * Lists the ignore list's entries in a list control and removes the selected ones. OnInitDialog
 * applies the shared look and the finding columns, then Fill adds one row per entry, with its
 * kind, danger and path in columns 1 to 3. OnDelete reads the path column of every selected row,
 * removes those paths from the list, may show the kept-file notice, and rebuilds all rows.
 */
#include "vault/win/ignore_list_dlg.h"

#include <string>
#include <vector>

#include "db/item_kind.h"
#include "db/threat_record.h"
#include "fw/win/message_box.h"
#include "fw/win/module.h"
#include "res/resource.h"
#include "ui/win/kind_images.h"
#include "vault/ignore_list.h"
#include "vault/win/ignore_list_notice.h"
#include "vault/win/list_dialog_look.h"

CIgnoreListDlg::CIgnoreListDlg(CIgnoreList& list, CWnd* parent)
    : CPageDialog(IDD, parent, kListDialog), m_ignoreList(list) {}

void CIgnoreListDlg::DoDataExchange(CDataExchange* dx) {
  CPageDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_IGNORE_ITEMS, m_list);
}

BOOL CIgnoreListDlg::OnInitDialog() {
  CPageDialog::OnInitDialog();
  ApplyListDialogLook(m_list);
  InsertFindingColumns(m_list);
  Fill();
  return TRUE;
}

void CIgnoreListDlg::Fill() {
  int row = 0;
  for (const auto& kv : m_ignoreList) {
    const IgnoreEntry& entry = kv.second;
    std::string name(entry.Name());
    int at = m_list.InsertItem(row, name.c_str(), KindIconIndex(entry.kind));
    // A failed insert is skipped without advancing row, so the next entry takes that position.
    if (at < 0) continue;
    m_list.SetItemText(at, 1, ItemKindName(entry.kind));
    m_list.SetItemText(at, 2, DangerLevelText(entry.danger));
    // Column 3 holds the path that OnDelete reads back as the key to remove.
    m_list.SetItemText(at, 3, std::string(entry.Path()).c_str());
    ++row;
  }
}

void CIgnoreListDlg::OnDelete() {
  if (m_list.GetSelectedCount() == 0) return;
  if (AfxMessageBox(IDS_DELETE_SELECTED, MB_YESNO) != IDYES) return;
  // The paths first: removing entries changes nothing in the rows, but the
  // rows are read before any change all the same.
  std::vector<std::string> paths;
  for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED))
    paths.push_back(m_list.GetItemText(row, 3));
  for (const std::string& path : paths) m_ignoreList.remove(path);
  TellOnceIfIgnoreListFileKept(m_ignoreList);
  // The rows are rebuilt from the list rather than deleted one by one.
  m_list.DeleteAllItems();
  Fill();
}

BOOL CIgnoreListDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_IGNORE_DELETE:
        OnDelete();
        return TRUE;
      case IDC_IGNORE_CLOSE:
        // The Close button ends the dialog the way Cancel does.
        OnCancel();
        return TRUE;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}
