// CMarkupLabel is a static control that draws its window text as a small
// subset of HTML, word-wrapped, with links that show a hand and open.
#ifndef QX_UI_WIN_MARKUP_LABEL_H_
#define QX_UI_WIN_MARKUP_LABEL_H_

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "fw/win/controls.h"
#include "fw/win/gdi.h"
#include "ui/markup_layout.h"
#include "ui/markup_scanner.h"

class CMarkupLabel : public CStatic {
 public:
  enum { kHoverTimer = 1, kHoverPeriodMs = 80 };

  CMarkupLabel();
  ~CMarkupLabel() override;

  // Each returns the colour it replaces; none repaints.
  virtual COLORREF SetLabelBkColorText(const char* colour);
  virtual COLORREF SetLabelBkColor(COLORREF colour);
  virtual COLORREF SetLabelTextColor(COLORREF colour);

  // Makes "APP:name" links send `message` to the parent window.
  void AddAppCommand(UINT message, const char* name);
  // Opens a link target: an application command, else the system's
  // handler, else the browser registered for web pages. False when nothing
  // was opened.
  bool OpenLinkTarget(const std::string& target, int show);

  // The link areas of the latest paint (client coordinates).
  const std::vector<MarkupHotSpot>& HotSpots() const { return m_hotSpots; }
  bool IsPointerOverLink() const { return m_bOverLink; }
  bool IsHoverTimerRunning() const { return m_bTimerRunning; }
  HCURSOR HandCursor() const { return m_hHandCursor; }
  COLORREF BkColor() const { return m_crBackground; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The control's own click (STN_CLICKED) opens the link under the pointer.
  bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  void PreSubclassWindow() override;
  void Paint();
  // Sets the hand while the pointer is over a link, puts the cursor back
  // once it leaves.
  void CheckHover();
  // The index of the link area under a screen point, or -1.
  int LinkAt(POINT screen) const;

  COLORREF m_crBackground;
  COLORREF m_crText;
  MarkupState m_state;
  CFont m_font;
  std::vector<MarkupHotSpot> m_hotSpots;
  bool m_bTimerRunning;
  bool m_bOverLink;
  HCURSOR m_hHandCursor;
  HCURSOR m_hSavedCursor;
  std::vector<std::pair<UINT, std::string>> m_appCommands;
};

// The cursor links show, owned by the caller: cursor 106 of the help
// program at `module_path`, or the system's hand where that module or
// cursor is missing.
HCURSOR LoadLinkCursor(const std::string& module_path);

#endif  // QX_UI_WIN_MARKUP_LABEL_H_
