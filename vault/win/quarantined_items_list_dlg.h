// CQuarantinedItemsListDlg lists the quarantine files of the program's
// Quarantine folder and restores or deletes the selected ones.
#ifndef QX_VAULT_WIN_QUARANTINED_ITEMS_LIST_DLG_H_
#define QX_VAULT_WIN_QUARANTINED_ITEMS_LIST_DLG_H_

#include <windows.h>

#include <string>

#include "fw/win/controls.h"
#include "ui/win/page_dialog.h"

class PathVariableTable;

class CQuarantinedItemsListDlg : public CPageDialog {
 public:
  enum { IDD = 154 };

  // Restores with the protection of folders (the loaded database's path
  // variables), which outlive the dialog.
  explicit CQuarantinedItemsListDlg(const PathVariableTable& folders, CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  CListCtrl& List() { return m_list; }

  // <program folder>Quarantine\, worked out once per run.
  static const std::string& QuarantineFolder();

 protected:
  // One row per quarantine file of version 1.0, in the order the folder
  // search returns them.
  void Fill();
  void OnRestore();
  void OnDelete();

  const PathVariableTable& m_folders;
  CListCtrl m_list;
};

#endif  // QX_VAULT_WIN_QUARANTINED_ITEMS_LIST_DLG_H_
