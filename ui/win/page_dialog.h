// CPageDialog is what the wizard's pages and the two list dialogs share:
// the page title's look, the band and line painted under the header, and
// their answer to Enter and Escape.
#ifndef QX_UI_WIN_PAGE_DIALOG_H_
#define QX_UI_WIN_PAGE_DIALOG_H_

#include <windows.h>

#include "fw/win/dialog.h"
#include "ui/win/title_label.h"

class CPageDialog : public CDialog {
 public:
  enum Kind {
    // A child page of the wizard frame: Enter and Escape belong to the
    // frame, so neither ends the page.
    kWizardPage,
    // A modal list dialog (ignore list, quarantine list) with a green
    // title: Escape closes it, Enter does not.
    kListDialog,
  };

  CPageDialog(UINT template_id, CWnd* parent, Kind kind = kWizardPage);

  // Binds the title (control IDC_PAGE_TITLE); a page's own exchange calls
  // this first.
  void DoDataExchange(CDataExchange* dx) override;
  // The framework's initialisation, then the title's look; a page's own
  // initialisation calls this first.
  BOOL OnInitDialog() override;
  // Paints the page look; everything else goes to the dialog.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override;

 protected:
  CTitleLabel m_title;

 private:
  const Kind m_kind;
};

#endif  // QX_UI_WIN_PAGE_DIALOG_H_
