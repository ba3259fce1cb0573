// CWnd wraps one window handle. Attached windows find their object again
// through a window property; subclassed ones route messages to WindowProc.
#ifndef QX_FW_WIN_WND_H_
#define QX_FW_WIN_WND_H_

#include <windows.h>

#include <string>

class CWnd {
 public:
  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd;

  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  // The object attached to a window by this framework, or null.
  static CWnd* FromHandlePermanent(HWND hwnd);

  // Binds the object to an existing window without taking its messages.
  bool Attach(HWND hwnd);
  HWND Detach();
  // Binds the object and routes the window's messages through WindowProc;
  // the window's own procedure becomes the default handling.
  bool SubclassWindow(HWND hwnd);
  // Called by SubclassWindow once the object is bound, before its messages
  // come through WindowProc: a control's chance to adjust its window.
  virtual void PreSubclassWindow();
  bool SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();

  // Message handling. WindowProc dispatches WM_COMMAND to OnCommand,
  // WM_NOTIFY to OnNotify, offers control notifications to the control's
  // own object (OnChildNotify), and passes the rest to DefWindowProc.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // A control's chance to answer its parent's notifications about itself
  // (colours, drawing, commands). True when it answered.
  virtual bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Called after the window's last message; the object is detached by then.
  virtual void PostNcDestroy();

  // Thin forms of the common calls.
  BOOL DestroyWindow();
  BOOL ShowWindow(int show) { return ::ShowWindow(m_hWnd, show); }
  BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  void SetWindowText(const char* text) { ::SetWindowTextA(m_hWnd, text); }
  std::string GetWindowText() const;
  HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
  void SetDlgItemText(int id, const char* text) { ::SetDlgItemTextA(m_hWnd, id, text); }
  std::string GetDlgItemText(int id) const;
  UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
  void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
  }
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
  }
  void GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
  void GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }
  void ScreenToClient(RECT* rect) const;
  void ClientToScreen(RECT* rect) const;
  BOOL SetWindowPos(HWND after, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
  }
  void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE) {
    ::MoveWindow(m_hWnd, x, y, cx, cy, repaint);
  }
  void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse) { return ::SetTimer(m_hWnd, id, elapse, nullptr); }
  BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
  HICON SetIcon(HICON icon, BOOL big) {
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
  }
  HMENU GetMenu() const { return ::GetMenu(m_hWnd); }
  void SetFont(HFONT font, BOOL redraw = TRUE) {
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
  }
  HFONT GetFont() const { return reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)); }
  DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)); }
  DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)); }
  // Removes and adds style bits; with flags, SetWindowPos applies them.
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  HWND GetParent() const { return ::GetParent(m_hWnd); }
  BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
  HWND SetFocus() { return ::SetFocus(m_hWnd); }

 protected:
  // The handling the window had before it was subclassed.
  LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

  // The window procedure of subclassed windows.
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // Sets the object's binding to a window (property included).
  void Bind(HWND hwnd);
  void Unbind();

  WNDPROC m_pfnSuper;  // the window's procedure before subclassing
};

#endif  // QX_FW_WIN_WND_H_
