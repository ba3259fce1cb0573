// CSendingDlg is the small window shown while an advice is posted: an
// animated progress bar and a Cancel button, over the worker that sends.
// Its result: 1 sent, 2 cancelled, 20 not sent.
#ifndef QX_CATALOG_WIN_SENDING_DLG_H_
#define QX_CATALOG_WIN_SENDING_DLG_H_

#include <windows.h>

#include <memory>
#include <string>

#include "catalog/win/bitmap_dialog.h"
#include "catalog/win/post_target.h"
#include "fw/win/controls.h"
#include "fw/win/gdi.h"

// A progress bar that never tells progress: a gradient that moves along
// the bar on each tick of its own timer.
class CAnimatedProgress : public CProgressCtrl {
 public:
  static constexpr UINT_PTR kTimer = 12;
  static constexpr int kLower = 600;
  static constexpr int kUpper = 700;

  void Start();  // the range, and the timer every 55 ms
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint(HDC dc);
};

class CSendingDlg : public CBitmapDialog {
 public:
  enum { IDD = 1013 };

  // The description is shown under the title; the three texts are what the
  // worker posts.
  CSendingDlg(HWND parent, const std::string& description, const std::string& from, const std::string& subject,
              const std::string& message);
  ~CSendingDlg() override;

  BOOL OnInitDialog() override;
  // Enter does nothing: only the worker tells whether the advice went.
  void OnOK() override {}
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange* dx) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void StartWorker();

  std::string m_strDescription;
  std::string m_strFrom;
  std::string m_strSubject;
  std::string m_strMessage;
  std::shared_ptr<CPostTarget> m_target;
  CAnimatedProgress m_progress;
  CFont m_fontTitle;
  CFont m_fontDescription;
  CFont m_fontFooter;
  HWND m_hToolTip;
};

#endif  // QX_CATALOG_WIN_SENDING_DLG_H_
