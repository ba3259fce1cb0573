// CWizardFrameDlg is the main window: a modal dialog that shows one wizard
// page at a time above its Close, Next and Previous buttons, with the menu.
#ifndef QX_APP_WIN_WIZARD_FRAME_DLG_H_
#define QX_APP_WIN_WIZARD_FRAME_DLG_H_

#include <cstdint>

#include "fw/win/controls.h"
#include "fw/win/dialog.h"

class CWizardFrameDlg : public CDialog {
 public:
  // Which page is current (2 is not used).
  enum PageState : int32_t { kMethodPage = 0, kScanningPage = 1, kCustomPage = 3, kResultsPage = 4 };

  // The frame's one timer: the start-up tip on its first tick.
  static constexpr UINT_PTR kStartupTimer = 100;

  explicit CWizardFrameDlg(CWnd* parent = nullptr);
  ~CWizardFrameDlg() override;

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange* dx) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  int32_t State() const { return m_nState; }

 protected:
  void OnNext();
  void OnPrevious();
  void OnClose();
  void OnHelpFile();
  void OnTimer(UINT_PTR id);
  // Draws the icon in the client area while the frame is minimised.
  void PaintMinimized();

  CButton m_btnClose;
  CButton m_btnNext;
  CButton m_btnPrevious;
  HICON m_hIcon;
  HICON m_hSmallIcon;
  int32_t m_nState;
};

#endif  // QX_APP_WIN_WIZARD_FRAME_DLG_H_
