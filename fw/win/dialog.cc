/*
 * Runs dialogs from resource templates and moves values between their controls and members. Create
 * and DoModal both build the window with CreateDialogParamA and pass the object along, so
 * DialogProc can bind and subclass the window on WM_INITDIALOG. DoModal also disables the owner
 * and pumps messages itself until EndDialog sets the ended flag. UpdateData builds a CDataExchange
 * whose direction, save or load, each DDX_ helper follows. A missing control or a failed subclass
 * marks the exchange as failed, and OnOK then keeps the dialog open.
 */
#include "fw/win/dialog.h"

#include "fw/win/module.h"
#include "fw/win/thread.h"
#include "fw/win/win_app.h"

// A missing control marks the exchange failed but returns null, so each helper skips only that
// control and the others still exchange.
HWND CDataExchange::Control(int id) {
  HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
  if (!control) m_bFailed = true;
  return control;
}

// Binds only once: a control that already has a window keeps it, so later UpdateData calls do not
// subclass it again.
void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  if (control.m_hWnd) return;
  HWND hwnd = dx->Control(id);
  if (hwnd && !control.SubclassWindow(hwnd)) dx->m_bFailed = true;
}

void DDX_Text(CDataExchange* dx, int id, std::string& value) {
  HWND hwnd = dx->Control(id);
  if (!hwnd) return;
  if (dx->m_bSaveAndValidate) {
    // Room for n + 1 characters lets the terminator fit; the string is then trimmed to what was
    // actually copied.
    int n = ::GetWindowTextLengthA(hwnd);
    std::string text(n + 1, '\0');
    int got = ::GetWindowTextA(hwnd, &text[0], n + 1);
    text.resize(got > 0 ? got : 0);
    value = text;
  } else {
    ::SetWindowTextA(hwnd, value.c_str());
  }
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND hwnd = dx->Control(id);
  if (!hwnd) return;
  if (dx->m_bSaveAndValidate) value = static_cast<int>(::SendMessageA(hwnd, BM_GETCHECK, 0, 0));
  else ::SendMessageA(hwnd, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

// id is the group's first button, and value is the index of the checked one. With three buttons
// and the second checked, a save stores 1; a load of 2 checks the third button and clears the
// rest.
void DDX_Radio(CDataExchange* dx, int id, int& value) {
  HWND hwnd = dx->Control(id);
  if (!hwnd) return;
  // Stays -1 when no button of the group is checked.
  if (dx->m_bSaveAndValidate) value = -1;
  // Walk the group: from the first button up to the next WS_GROUP control.
  int index = 0;
  for (HWND button = hwnd; button; button = ::GetWindow(button, GW_HWNDNEXT), ++index) {
    if (button != hwnd && (::GetWindowLongA(button, GWL_STYLE) & WS_GROUP)) break;
    if (dx->m_bSaveAndValidate) {
      if (::SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
    } else {
      ::SendMessageA(button, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
}

CDialog::CDialog(UINT template_id, CWnd* parent)
    : m_nIDTemplate(template_id),
      m_pParentWnd(parent),
      m_hWndParent(nullptr),
      m_bModal(false),
      m_bEnded(false),
      m_nModalResult(-1) {}

CDialog::CDialog(UINT template_id, HWND parent) : CDialog(template_id, static_cast<CWnd*>(nullptr)) {
  m_hWndParent = parent;
}

CDialog::~CDialog() {
  if (m_hWnd) DestroyWindow();
}

// Until WM_INITDIALOG the object is unbound, and returning FALSE lets the dialog manager handle
// those messages; lParam carries the object passed at creation.
INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  // From here on the window's messages go through the object; the dialog
  // manager's own handling stays behind them as the default.
  CDialog* dialog = reinterpret_cast<CDialog*>(lParam);
  dialog->Bind(hwnd);
  dialog->m_pfnSuper = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::SubclassProc)));
  // The result goes back to the dialog manager; TRUE lets it set the default focus.
  return dialog->OnInitDialog();
}

BOOL CDialog::Create(UINT template_id, CWnd* parent) {
  return Create(template_id, parent ? parent->m_hWnd : nullptr);
}

// Fails when a window already exists; a modeless dialog keeps m_bModal false, so EndDialog never
// sets the ended flag.
BOOL CDialog::Create(UINT template_id, HWND parent) {
  if (m_hWnd) return FALSE;
  m_nIDTemplate = template_id;
  m_bModal = false;
  HWND hwnd = CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(template_id), parent,
                                 &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
  return hwnd != nullptr;
}

INT_PTR CDialog::DoModal() {
  // A dialog that already has a window, modal or modeless, cannot be run modally.
  if (m_hWnd) return -1;
  // The owner is a top-level window of this thread: the parent's, else the
  // application's main window.
  HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : m_hWndParent;
  HWND owner = parent && IsWindow(parent) ? GetAncestor(parent, GA_ROOT) : nullptr;
  if (!owner) {
    CWinApp* app = AfxGetApp();
    HWND main = app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
    // The main window serves as owner only when it belongs to the calling thread.
    if (main && IsWindow(main) && GetWindowThreadProcessId(main, nullptr) == GetCurrentThreadId()) owner = main;
  }
  bool owner_disabled = false;
  // An owner that is already disabled stays disabled afterwards, because only a change made here
  // is undone.
  if (owner && ::IsWindowEnabled(owner)) {
    ::EnableWindow(owner, FALSE);
    owner_disabled = true;
  }
  m_bModal = true;
  m_bEnded = false;
  m_nModalResult = -1;
  HWND hwnd = CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDTemplate), owner,
                                 &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
  // OnInitDialog may already have called EndDialog; then the window is never shown and no loop
  // runs.
  if (hwnd && !m_bEnded) {
    ::ShowWindow(hwnd, SW_SHOWNORMAL);
    RunModalLoop();
  }
  // The owner is enabled before the dialog goes, so that it and not another
  // program's window becomes active.
  if (owner_disabled) ::EnableWindow(owner, TRUE);
  if (hwnd && owner && GetActiveWindow() == hwnd) SetActiveWindow(owner);
  // The window still exists after EndDialog, so it is destroyed here.
  if (m_hWnd) DestroyWindow();
  m_bModal = false;
  // The EndDialog value, or -1 when the window was not created or a quit message ended the loop.
  return m_nModalResult;
}

void CDialog::RunModalLoop() {
  HWND hwnd = m_hWnd;
  // The IsWindow check ends the loop when the window is destroyed without EndDialog.
  while (!m_bEnded && IsWindow(hwnd)) {
    if (!AfxPumpMessage()) {
      // A quit ends every loop: hand it on to the one outside.
      PostQuitMessage(AfxGetQuitCode());
      m_nModalResult = -1;
      break;
    }
  }
}

// The result is always stored, but the ended flag is set only for a modal run, so RunModalLoop
// returns after the current message.
void CDialog::EndDialog(int result) {
  m_nModalResult = result;
  if (m_bModal) m_bEnded = true;
  if (m_hWnd) ::EndDialog(m_hWnd, result);
}

// FALSE without a window, or when any control named in DoDataExchange was missing or could not be
// subclassed.
BOOL CDialog::UpdateData(BOOL save) {
  if (!m_hWnd) return FALSE;
  CDataExchange dx(this, save != FALSE);
  DoDataExchange(&dx);
  return !dx.m_bFailed;
}

// Loads the members into the controls; an override that skips this call leaves the controls
// unfilled.
BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // A failed exchange keeps the dialog open.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// The base class exchanges nothing; derived dialogs put their DDX_ calls in an override.
void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  UINT code = HIWORD(wParam);
  // BN_CLICKED is 0, which is also the code a menu sends; code 1 with no control handle is an
  // accelerator.
  if (code == BN_CLICKED || (code == 1 && lParam == 0)) {  // buttons, menus, accelerators
    if (id == IDOK) {
      OnOK();
      return TRUE;
    }
    if (id == IDCANCEL) {
      OnCancel();
      return TRUE;
    }
  }
  // FALSE leaves every other command unhandled here.
  return FALSE;
}
