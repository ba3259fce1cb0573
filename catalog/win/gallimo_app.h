// CGallimoApp is the catalog library's application object: it keeps the
// program's name and version and the catalog menu, and answers the three
// calls the program makes (InitAppInfo, InitMenu, OnCommand).
#ifndef QX_CATALOG_WIN_GALLIMO_APP_H_
#define QX_CATALOG_WIN_GALLIMO_APP_H_

#include <windows.h>

#include <string>

#include "fw/win/win_app.h"

class CGallimoApp : public CWinApp {
 public:
  CGallimoApp();
  ~CGallimoApp() override;  // destroys the catalog menu

  BOOL InitInstance() override;

  // Keeps copies of both texts, replacing earlier ones.
  void InitAppInfo(const char* name, const char* version);
  // Appends the catalog to the end of the menu bar as "&All Programs";
  // 1 on success, 0 without a menu bar or the catalog menu.
  int InitMenu(HMENU menu_bar);
  // Nonzero when the command was the catalog's and is done. The advice
  // command opens the form and still lets the program see the command.
  int OnCommand(UINT id);

 private:
  std::string m_strAppName;
  std::string m_strAppVersion;
  HMENU m_hCatalogMenu;
  bool m_bInitialized;
};

#endif  // QX_CATALOG_WIN_GALLIMO_APP_H_
