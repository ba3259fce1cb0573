// CIgnoreListDlg shows the ignore list, one row per entry in the list's
// order, and deletes the selected entries.
#ifndef QX_VAULT_WIN_IGNORE_LIST_DLG_H_
#define QX_VAULT_WIN_IGNORE_LIST_DLG_H_

#include <windows.h>

#include "fw/win/controls.h"
#include "ui/win/page_dialog.h"

class CIgnoreList;

class CIgnoreListDlg : public CPageDialog {
 public:
  enum { IDD = 152 };

  // Shows the list, which outlives the dialog.
  explicit CIgnoreListDlg(CIgnoreList& list, CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  CListCtrl& List() { return m_list; }

 protected:
  void Fill();
  // Asks string 142 and removes the selected rows' paths from the list.
  void OnDelete();

  CIgnoreList& m_ignoreList;
  CListCtrl m_list;
};

#endif  // QX_VAULT_WIN_IGNORE_LIST_DLG_H_
