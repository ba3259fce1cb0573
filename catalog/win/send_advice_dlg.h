// CSendAdviceDlg is the advice form: the user writes a suggestion and Send
// posts it to the maker through the sending window. The form stays open
// for another message until Close.
#ifndef QX_CATALOG_WIN_SEND_ADVICE_DLG_H_
#define QX_CATALOG_WIN_SEND_ADVICE_DLG_H_

#include <windows.h>

#include <string>

#include "catalog/win/bitmap_dialog.h"
#include "catalog/win/colour_edit.h"

class CSendAdviceDlg : public CBitmapDialog {
 public:
  enum { IDD = 103 };

  // The application name and version fill their fields by default; an empty
  // name gives way to the parent window's title.
  CSendAdviceDlg(const std::string& app_name, const std::string& app_version, HWND parent = nullptr);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange* dx) override;

 private:
  void SetDefaults();
  void OnSend();

  std::string m_strAppName;
  std::string m_strAppVersion;
  CColourEdit m_editFrom;
  CColourEdit m_editTo;
  CColourEdit m_editApplication;
  CColourEdit m_editVersion;
  CColourEdit m_editMessage;
};

#endif  // QX_CATALOG_WIN_SEND_ADVICE_DLG_H_
