/*
 * Implements a static control that paints its text as markup through DrawMarkup on a GDI canvas
 * and keeps the link areas that paint returns. Paint stores m_hotSpots and starts a hover timer.
 * Each timer tick and each WM_SETCURSOR runs CheckHover, which shows the link cursor and puts the
 * saved cursor back once the pointer leaves. A click comes as a reflected STN_CLICKED to
 * OnChildNotify, which finds the link under the pointer and passes its target to OpenLinkTarget.
 * There it becomes either a message to the parent or a call to OpenWebTarget.
 */
#include "ui/win/markup_label.h"

#include "base/ascii_case.h"
#include "ui/link_target.h"
#include "ui/markup_color.h"
#include "ui/win/gdi_markup_canvas.h"
#include "ui/win/open_web_target.h"

HCURSOR LoadLinkCursor(const std::string& module_path) {
  HCURSOR cursor = nullptr;
  // Only its resources are wanted: it is mapped as data, never run.
  HMODULE module = LoadLibraryExA(module_path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module) {
    HCURSOR shared = LoadCursorA(module, MAKEINTRESOURCEA(106));
    // The copy stays valid after FreeLibrary unloads the module; the destructor destroys it.
    if (shared) cursor = CopyIcon(shared);
    FreeLibrary(module);
  }
  if (!cursor) {
    HCURSOR hand = LoadCursorA(nullptr, IDC_HAND);
    // Copied here as well, so the caller always owns what it gets and never destroys the shared
    // system cursor.
    if (hand) cursor = CopyIcon(hand);
  }
  return cursor;
}

namespace {

std::string HelpProgramPath() {
  char folder[MAX_PATH] = {};
  UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
  // Empty when the call fails (0) or reports a size that does not fit the buffer.
  if (length == 0 || length >= MAX_PATH) return std::string();
  return std::string(folder, length) + "\\winhlp32.exe";
}

}  // namespace

CMarkupLabel::CMarkupLabel()
    : m_crBackground(GetSysColor(COLOR_WINDOW)),
      m_crText(GetSysColor(COLOR_WINDOWTEXT)),
      m_bTimerRunning(false),
      m_bOverLink(false),
      m_hHandCursor(LoadLinkCursor(HelpProgramPath())),
      m_hSavedCursor(nullptr) {}

CMarkupLabel::~CMarkupLabel() {
  if (m_hHandCursor) DestroyCursor(m_hHandCursor);
}

COLORREF CMarkupLabel::SetLabelBkColorText(const char* colour) {
  // A null name is passed on as an empty string.
  return SetLabelBkColor(CColorSpec(colour ? colour : "").GetColor());
}

COLORREF CMarkupLabel::SetLabelBkColor(COLORREF colour) {
  COLORREF previous = m_crBackground;
  m_crBackground = colour;
  return previous;
}

COLORREF CMarkupLabel::SetLabelTextColor(COLORREF colour) {
  COLORREF previous = m_crText;
  m_crText = colour;
  return previous;
}

void CMarkupLabel::AddAppCommand(UINT message, const char* name) { m_appCommands.emplace_back(message, name); }

void CMarkupLabel::PreSubclassWindow() {
  // Clicks are reported only with SS_NOTIFY; without it the control is
  // also transparent to the pointer.
  ModifyStyle(0, SS_NOTIFY);
  LOGFONTA font = {};
  HFONT window_font = GetFont();
  // Falls back to the system font when the control has no font or its description cannot be read.
  if (!window_font || !GetObjectA(window_font, sizeof font, &font))
    GetObjectA(GetStockObject(SYSTEM_FONT), sizeof font, &font);
  // m_font is owned by the label, so the old one goes before the copy is made.
  m_font.DeleteObject();
  m_font.CreateFontIndirect(&font);
}

void CMarkupLabel::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  RECT client;
  GetClientRect(&client);
  HBRUSH background = CreateSolidBrush(m_crBackground);
  // The whole client area is filled here because WM_ERASEBKGND does nothing.
  FillRect(dc, &client, background);
  DeleteObject(background);

  LOGFONTA base = {};
  HFONT window_font = GetFont();
  if (!window_font || !GetObjectA(window_font, sizeof base, &base))
    GetObjectA(GetStockObject(SYSTEM_FONT), sizeof base, &base);
  // Made here when no font exists yet.
  if (!m_font.GetSafeHandle()) m_font.CreateFontIndirect(&base);
  HGDIOBJ previous = SelectObject(dc, m_font.GetSafeHandle());
  GdiMarkupCanvas canvas(dc, base, &m_font);
  std::string text = GetWindowText();
  // Each paint replaces the link areas; m_state is kept from paint to paint.
  m_hotSpots = DrawMarkup(text, client.right, client.bottom, m_crText, m_crBackground,
                          GdiMarkupCanvas::DescriptionOf(base), &m_state, &canvas);
  SelectObject(dc, previous);
  EndPaint(m_hWnd, &ps);

  // The timer starts only once there are links; if SetTimer fails, the flag stays false and the
  // next paint tries again.
  if (!m_hotSpots.empty() && !m_bTimerRunning) m_bTimerRunning = SetTimer(kHoverTimer, kHoverPeriodMs) != 0;
}

int CMarkupLabel::LinkAt(POINT screen) const {
  for (size_t i = 0; i < m_hotSpots.size(); ++i) {
    const MarkupRect& area = m_hotSpots[i].rect;
    RECT rect = {area.left, area.top, area.right, area.bottom};
    // Each area is taken to screen coordinates to match the pointer position, and the first area
    // that contains it wins.
    ClientToScreen(&rect);
    if (PtInRect(&rect, screen)) return static_cast<int>(i);
  }
  return -1;
}

void CMarkupLabel::CheckHover() {
  POINT pointer;
  // A link counts only where this control is the window under the pointer,
  // not behind another window or on a hidden page.
  bool over = GetCursorPos(&pointer) && WindowFromPoint(pointer) == m_hWnd && LinkAt(pointer) >= 0;
  if (over) {
    if (m_hHandCursor) {
      HCURSOR previous = SetCursor(m_hHandCursor);
      // Only the first cursor replaced is kept, and never the hand itself, so leaving restores the
      // cursor from before the link.
      if (!m_hSavedCursor && previous != m_hHandCursor) m_hSavedCursor = previous;
    }
    m_bOverLink = true;
    return;
  }
  m_bOverLink = false;
  if (m_hSavedCursor) {
    SetCursor(m_hSavedCursor);
    m_hSavedCursor = nullptr;
    // Repainting at once also rebuilds m_hotSpots.
    RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  }
}

bool CMarkupLabel::OpenLinkTarget(const std::string& target, int show) {
  std::string name;
  // A command name found in the table sends its message and returns true, even when no window
  // receives it; an unknown name returns false without trying the web.
  if (ApplicationCommandName(target, &name)) {
    for (const auto& command : m_appCommands) {
      // The first registered name that matches without regard to case wins.
      if (!EqualsAsciiNoCase(command.second, name)) continue;
      HWND to = GetParent();
      if (!to) to = GetWindow(m_hWnd, GW_OWNER);
      // Sent, not posted: the parent handles the command before the click returns.
      if (to) ::SendMessageA(to, command.first, 0, 0);
      return true;
    }
    return false;
  }
  return OpenWebTarget(target, show);
}

LRESULT CMarkupLabel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint fills the whole control
    case WM_SETTEXT: {
      // The static control would draw the new text itself, as plain text.
      LRESULT result = DefWindowProc(message, wParam, lParam);
      // The text was stored by the default handler, and the markup is drawn at the next paint.
      Invalidate();
      return result;
    }
    case WM_TIMER:
      if (wParam == kHoverTimer) {
        if (!m_hotSpots.empty()) CheckHover();
        return 0;
      }
      // Other timer IDs go on to the static control.
      break;
    case WM_SETCURSOR:
      // Over a link the hand stays; elsewhere the usual cursor.
      CheckHover();
      // Returning TRUE keeps the default handler from setting the class cursor over the hand.
      if (m_bOverLink && m_hHandCursor) return TRUE;
      break;
    case WM_DESTROY:
      if (m_bTimerRunning) {
        // The timer must not fire for a window that is gone.
        KillTimer(kHoverTimer);
        m_bTimerRunning = false;
      }
      break;
  }
  return CStatic::WindowProc(message, wParam, lParam);
}

bool CMarkupLabel::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Only this control's own clicks are taken; other notifications go on to the normal handling.
  if (message != WM_COMMAND || HIWORD(wParam) != STN_CLICKED || reinterpret_cast<HWND>(lParam) != m_hWnd)
    return false;
  POINT pointer;
  // The pointer is read at click time, because the notification carries no position.
  int link = GetCursorPos(&pointer) ? LinkAt(pointer) : -1;
  if (link < 0) return false;
  // A copy: opening may repaint, which rebuilds the link areas.
  std::string target = m_hotSpots[static_cast<size_t>(link)].target;
  // The click is consumed even when nothing could be opened.
  OpenLinkTarget(target, SW_SHOW);
  *result = 0;
  return true;
}
