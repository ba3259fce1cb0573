// CSpyWareCustomSearchOptions is the wizard page "Custom Search Options":
// which registry roots, cookies, memory, and all fixed drives, one folder or
// chosen drives; turned into the scan options on "Next".
#ifndef QX_APP_WIN_CUSTOM_OPTIONS_PAGE_H_
#define QX_APP_WIN_CUSTOM_OPTIONS_PAGE_H_

#include <windows.h>

#include <string>

#include "fw/win/controls.h"
#include "ui/win/page_dialog.h"

class CSpyWareCustomSearchOptions : public CPageDialog {
 public:
  enum { IDD = 133 };

  explicit CSpyWareCustomSearchOptions(CWnd* parent = nullptr);
  ~CSpyWareCustomSearchOptions() override;

  // Builds the process-wide scan options from the page; false (after a
  // message, with the user kept on the page) when the folder or drive
  // choice is not usable.
  bool ValidateAndBuildOptions();

  // A folder text the scan can start from: not empty, and either at most 3
  // characters (a drive root) or an existing directory.
  static bool IsScanFolder(const std::string& text);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  CTreeCtrl& DriveTree() { return m_tree; }

 protected:
  void FillDriveTree();
  // Enables the edit box, "Browse" and the tree for the chosen area radio.
  void OnAreaChoice(int id);
  void OnBrowse();

  CTreeCtrl m_tree;
  CEdit m_folder;
};

#endif  // QX_APP_WIN_CUSTOM_OPTIONS_PAGE_H_
