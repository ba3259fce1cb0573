/*
 * Binds CWnd objects to windows through a window property named per module. For subclassed windows
 * it installs SubclassProc, which finds the object by that property and calls its virtual
 * WindowProc. WindowProc offers a control's notifications to the control's own object before the
 * parent handles them. Anything unhandled reaches the window's earlier procedure through Default.
 * On WM_NCDESTROY the procedure is restored and the binding removed before PostNcDestroy runs.
 */
#include "fw/win/wnd.h"

#include <cstdio>
#include <vector>

#include "fw/win/module.h"

namespace {

// The window property that names the object bound to a window. Each module
// that links the framework (the program, an add-on library) has its own
// name, so that it never takes another module's object for one of its own.
const char* ObjectProperty() {
  // The name is built once, on first use. Each module's instance handle becomes the suffix, so two
  // modules loaded at different bases get different property names.
  static const std::string name = [] {
    char text[64];
    std::snprintf(text, sizeof text, "QxFrameworkObject.%p", static_cast<void*>(AfxGetInstanceHandle()));
    return std::string(text);
  }();
  return name.c_str();
}

}  // namespace

CWnd::CWnd() : m_hWnd(nullptr), m_pfnSuper(nullptr) {}

CWnd::~CWnd() {
  // The window may outlive the object: give it back its own procedure.
  if (m_hWnd) {
    if (m_pfnSuper) UnsubclassWindow();
    else Detach();
  }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  if (!hwnd) return nullptr;
  // This is null for a window that was never bound, or that was bound by another module's copy of
  // the framework.
  return static_cast<CWnd*>(GetPropA(hwnd, ObjectProperty()));
}

void CWnd::Bind(HWND hwnd) {
  m_hWnd = hwnd;
  SetPropA(hwnd, ObjectProperty(), this);
}

void CWnd::Unbind() {
  // The property is removed only while it still names this object, so unbinding never strips
  // another object's binding.
  if (m_hWnd && GetPropA(m_hWnd, ObjectProperty()) == this) RemovePropA(m_hWnd, ObjectProperty());
  m_hWnd = nullptr;
}

bool CWnd::Attach(HWND hwnd) {
  // Attach refuses a null window, an object that is already bound, and a window that another
  // object of this module holds. A window therefore has at most one object here.
  if (!hwnd || m_hWnd || FromHandlePermanent(hwnd)) return false;
  Bind(hwnd);
  return true;
}

HWND CWnd::Detach() {
  HWND hwnd = m_hWnd;
  Unbind();
  return hwnd;
}

bool CWnd::SubclassWindow(HWND hwnd) {
  if (!Attach(hwnd)) return false;
  PreSubclassWindow();
  // PreSubclassWindow runs before the procedure is swapped, so messages it causes still go to the
  // original procedure. The previous procedure is saved for Default.
  m_pfnSuper = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::SubclassProc)));
  return true;
}

bool CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  // A missing item gives a null handle, which Attach refuses, so this returns false.
  return parent && SubclassWindow(::GetDlgItem(parent->m_hWnd, id));
}

HWND CWnd::UnsubclassWindow() {
  if (m_hWnd && m_pfnSuper) SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

LRESULT CALLBACK CWnd::SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = FromHandlePermanent(hwnd);
  // A message that arrives for a window with no bound, subclassed object still gets a plain
  // default answer.
  if (!wnd || !wnd->m_pfnSuper) return ::DefWindowProcA(hwnd, message, wParam, lParam);
  if (message != WM_NCDESTROY) return wnd->WindowProc(message, wParam, lParam);
  // The last message: let the window finish, then free the object's binding.
  WNDPROC super = wnd->m_pfnSuper;
  LRESULT result = wnd->WindowProc(message, wParam, lParam);
  // The original procedure goes back before PostNcDestroy, so the window never calls into the
  // object again and PostNcDestroy may delete it.
  SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(super));
  wnd->m_pfnSuper = nullptr;
  wnd->Unbind();
  wnd->PostNcDestroy();
  return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      // A control's own object sees its notification first.
      LRESULT result = 0;
      HWND control = reinterpret_cast<HWND>(lParam);
      CWnd* child = FromHandlePermanent(control);
      // Menu and accelerator commands carry no control window (lParam 0) and go straight to
      // OnCommand. The check child != this stops a window from answering its own message as its
      // own child.
      if (control && child && child != this && child->OnChildNotify(message, wParam, lParam, &result)) return result;
      // A handled command returns 0; an unhandled one falls through to the default handling below.
      if (OnCommand(wParam, lParam)) return 0;
      break;
    }
    case WM_NOTIFY: {
      LRESULT result = 0;
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
      CWnd* child = header ? FromHandlePermanent(header->hwndFrom) : nullptr;
      if (child && child != this && child->OnChildNotify(message, wParam, lParam, &result)) return result;
      if (OnNotify(wParam, lParam, &result)) return result;
      break;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      LRESULT result = 0;
      // Here lParam is the control being coloured. The result a control's OnChildNotify sets is
      // returned as the brush.
      CWnd* child = FromHandlePermanent(reinterpret_cast<HWND>(lParam));
      if (child && child != this && child->OnChildNotify(message, wParam, lParam, &result)) return result;
      break;
    }
    case WM_DRAWITEM:
    case WM_MEASUREITEM: {
      // Menus have no control window; their items go to DefWindowProc.
      LRESULT result = 0;
      HWND control = nullptr;
      if (message == WM_DRAWITEM) {
        const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlType != ODT_MENU) control = item->hwndItem;
      } else {
        const MEASUREITEMSTRUCT* item = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
        // MEASUREITEMSTRUCT carries no window handle, so the control is looked up by its id among
        // this window's children.
        if (item->CtlType != ODT_MENU) control = ::GetDlgItem(m_hWnd, item->CtlID);
      }
      CWnd* child = FromHandlePermanent(control);
      if (child && child != this && child->OnChildNotify(message, wParam, lParam, &result)) return result;
      break;
    }
  }
  return DefWindowProc(message, wParam, lParam);
}

void CWnd::PreSubclassWindow() {}

BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }

BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*) { return FALSE; }

bool CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return false; }

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(message, wParam, lParam);
}

LRESULT CWnd::Default(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

void CWnd::PostNcDestroy() {}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  HWND hwnd = m_hWnd;
  // A window that is only attached gets no WM_NCDESTROY through us.
  if (!m_pfnSuper) Detach();
  return ::DestroyWindow(hwnd);
}

std::string CWnd::GetWindowText() const {
  int n = ::GetWindowTextLengthA(m_hWnd);
  // The buffer has room for the terminator. The text can be shorter than the reported length, so
  // the count actually copied bounds the string.
  std::vector<char> buffer(n + 2);
  int got = ::GetWindowTextA(m_hWnd, buffer.data(), n + 1);
  return std::string(buffer.data(), got > 0 ? got : 0);
}

std::string CWnd::GetDlgItemText(int id) const {
  HWND item = ::GetDlgItem(m_hWnd, id);
  if (!item) return std::string();
  int n = ::GetWindowTextLengthA(item);
  std::vector<char> buffer(n + 2);
  int got = ::GetWindowTextA(item, buffer.data(), n + 1);
  return std::string(buffer.data(), got > 0 ? got : 0);
}

// A RECT is two POINTs in a row, so one call maps both corners.
void CWnd::ScreenToClient(RECT* rect) const {
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(rect), 2);
}

void CWnd::ClientToScreen(RECT* rect) const {
  ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(rect), 2);
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
  DWORD style = GetStyle();
  DWORD changed = (style & ~remove) | add;
  // When the style is unchanged, nothing is written, there is no SetWindowPos call, and the result
  // is FALSE.
  if (changed == style) return FALSE;
  ::SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(changed));
  // Flags such as SWP_FRAMECHANGED make a frame style change take effect. Position, size, Z order
  // and activation stay as they were.
  if (flags) SetWindowPos(nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}
