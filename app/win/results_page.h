// CListOfSpywareFoundDlg is the wizard's last page: the findings of the scan,
// one checkable row each, with Show Info, Ignore, Delete and Quarantine.
#ifndef QX_APP_WIN_RESULTS_PAGE_H_
#define QX_APP_WIN_RESULTS_PAGE_H_

#include <windows.h>

#include <string>

#include "fw/win/controls.h"
#include "ui/win/markup_label.h"
#include "ui/win/page_dialog.h"

struct FoundItem;

class CListOfSpywareFoundDlg : public CPageDialog {
 public:
  enum { IDD = 136 };

  explicit CListOfSpywareFoundDlg(CWnd* parent = nullptr);
  ~CListOfSpywareFoundDlg() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  CListCtrl& List() { return m_list; }

 protected:
  // Fills one row per finding and writes the scan log in the same pass.
  void FillList();
  void OnShowInfo();
  void ShowInfoForRow(int row);
  void OnIgnore();
  void OnDelete();
  void OnQuarantine();
  // The finding a row stands for (its position in the found list is kept
  // with the row), or null.
  const FoundItem* FindingOfRow(int row) const;

  CListCtrl m_list;
  // A markup text of the page, bound to no control of its template.
  CMarkupLabel m_stMarkup;
};

#endif  // QX_APP_WIN_RESULTS_PAGE_H_
