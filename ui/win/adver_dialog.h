// CAdverDialog is the advert shown once at start-up: a picture in a window
// with rounded corners that closes on its close mark, on its "more" area
// (opening the program's page on the maker's site) or after 30 seconds.
#ifndef QX_UI_WIN_ADVER_DIALOG_H_
#define QX_UI_WIN_ADVER_DIALOG_H_

#include <windows.h>

#include <string>

#include "fw/win/dialog.h"

class CAdverDialog : public CDialog {
 public:
  static constexpr UINT_PTR kCloseTimer = 1;
  static constexpr UINT kCloseAfterMs = 30000;
  // The program's details page, a path on the maker's web server.
  static const char kMorePath[];

  explicit CAdverDialog(CWnd* parent = nullptr);
  ~CAdverDialog() override;

  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Whether a press at client point (x, y) hits the close mark or the
  // "more" area.
  static bool InCloseArea(int x, int y);
  static bool InMoreArea(int x, int y);

 protected:
  // Opens the page in the user's browser.
  virtual void OpenPage(const char* url);
  void OnLButtonDown(int x, int y);

  HRGN m_hRegion;  // owned by the window once set
};

#endif  // QX_UI_WIN_ADVER_DIALOG_H_
