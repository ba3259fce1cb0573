// CSpywareInfoDlg shows what the database says about one finding: the
// threat's name, danger level and description, on a white panel.
#ifndef QX_REMEDY_WIN_SPYWARE_INFO_DLG_H_
#define QX_REMEDY_WIN_SPYWARE_INFO_DLG_H_

#include <windows.h>

#include <string>

#include "fw/win/dialog.h"

class CSpywareInfoDlg : public CDialog {
 public:
  enum { IDD = 151 };

  explicit CSpywareInfoDlg(CWnd* parent = nullptr);

  // Set before the dialog runs; shown as they are.
  void SetName(const std::string& name) { m_strName = name; }
  void SetDanger(const std::string& danger) { m_strDanger = danger; }
  void SetDescription(const std::string& description) { m_strDescription = description; }

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  // The top of the separator line in client coordinates: the white panel
  // ends there.
  int PanelBottom() const;

  std::string m_strName;
  std::string m_strDanger;
  std::string m_strDescription;
};

#endif  // QX_REMEDY_WIN_SPYWARE_INFO_DLG_H_
