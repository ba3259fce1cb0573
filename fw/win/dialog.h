// CDialog runs a dialog from a resource template, modal (its owner
// disabled meanwhile) or modeless, and exchanges control values with members.
#ifndef QX_FW_WIN_DIALOG_H_
#define QX_FW_WIN_DIALOG_H_

#include <windows.h>

#include <string>

#include "fw/win/wnd.h"

// One run of the data exchange: the dialog and the direction. A failed step
// sets m_bFailed and UpdateData reports it.
class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, bool save) : m_pDlgWnd(dialog), m_bSaveAndValidate(save), m_bFailed(false) {}
  HWND Control(int id);  // the control's window; marks failure when missing

  CWnd* m_pDlgWnd;
  bool m_bSaveAndValidate;  // true: controls to members; false: members to controls
  bool m_bFailed;
};

// Binds a control object to the dialog's control `id` (subclassing it) the
// first time; later exchanges leave the binding as it is.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// The control's text.
void DDX_Text(CDataExchange* dx, int id, std::string& value);
// A check box: 0 unchecked, 1 checked, 2 indeterminate.
void DDX_Check(CDataExchange* dx, int id, int& value);
// A group of radio buttons starting at `id` (the one with WS_GROUP): the
// index of the checked one, -1 for none.
void DDX_Radio(CDataExchange* dx, int id, int& value);

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT template_id = 0, CWnd* parent = nullptr);
  // A dialog whose parent window has no object of this module (a library's
  // dialog over the program's window).
  CDialog(UINT template_id, HWND parent);
  ~CDialog() override;

  // Runs the dialog modally and returns the EndDialog result; -1 when the
  // window cannot be created or a quit message ended the loop (the quit is
  // posted again for the next loop out).
  virtual INT_PTR DoModal();
  // Creates the dialog modeless as a child or owned window of `parent`.
  BOOL Create(UINT template_id, CWnd* parent = nullptr);
  BOOL Create(UINT template_id, HWND parent);

  // Ends a modal run with `result`; a modeless dialog is only hidden.
  void EndDialog(int result);
  // Exchanges data through DoDataExchange; false when a step failed.
  BOOL UpdateData(BOOL save = TRUE);

  virtual BOOL OnInitDialog();  // UpdateData(FALSE); true: focus the first control
  virtual void OnOK();          // UpdateData(TRUE), then EndDialog(IDOK)
  virtual void OnCancel();      // EndDialog(IDCANCEL)
  virtual void DoDataExchange(CDataExchange* dx);

  // IDOK and IDCANCEL go to OnOK and OnCancel.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;
  HWND m_hWndParent;  // the parent when there is no parent object

 protected:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void RunModalLoop();

  bool m_bModal;
  bool m_bEnded;
  INT_PTR m_nModalResult;
};

#endif  // QX_FW_WIN_DIALOG_H_
