#include "catalog/win/gallimo_app.h"

#include <shellapi.h>

#include "base/win/program_settings.h"
#include "catalog/catalog_commands.h"
#include "catalog/win/send_advice_dlg.h"
#include "fw/win/module.h"
#include "res/gallimo_resource.h"

CGallimoApp::CGallimoApp() : m_hCatalogMenu(nullptr), m_bInitialized(false) {}

CGallimoApp::~CGallimoApp() {
  if (m_hCatalogMenu) DestroyMenu(m_hCatalogMenu);
}

BOOL CGallimoApp::InitInstance() { return TRUE; }

void CGallimoApp::InitAppInfo(const char* name, const char* version) {
  m_strAppName = name ? name : "";
  m_strAppVersion = version ? version : "";
}

int CGallimoApp::InitMenu(HMENU menu_bar) {
  if (!menu_bar) return 0;
  HMENU menu = LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_CATALOG_MENU));
  if (!menu) return 0;
  if (m_hCatalogMenu) DestroyMenu(m_hCatalogMenu);
  m_hCatalogMenu = menu;
  HMENU catalog = GetSubMenu(menu, 0);
  if (!catalog || !AppendMenuA(menu_bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(catalog), "&All Programs"))
    return 0;
  // The menu bar owns the pop-up now and destroys it with itself; taken
  // out of ours so that it is never destroyed twice.
  RemoveMenu(menu, 0, MF_BYPOSITION);
  m_bInitialized = true;
  return 1;
}

int CGallimoApp::OnCommand(UINT id) {
  if (!m_bInitialized) return 0;
  if (id == ID_CATALOG_SEND_ADVICE) {
    // Modal over the program's window.
    CSendAdviceDlg form(m_strAppName, m_strAppVersion, GetActiveWindow());
    form.DoModal();
    return 0;
  }
  const CatalogCommand* command = FindCatalogCommand(id);
  if (!command) return 0;
  std::string url = ConfiguredMakerServer().Url(CatalogPagePath(command->page, command->number));
  // A page that does not open is not reported.
  ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return 1;
}
