/*
 * Loads each add-on library from the program folder when its wrapper is constructed and frees it
 * on destruction. Every call looks up its export by name at that moment and does nothing when the
 * library or the export is absent. AboutText builds the text for the about add-on from the string
 * table.
 */
#include "app/win/addon_library.h"

#include "fw/win/message_box.h"
#include "fw/win/module.h"
#include "res/resource.h"

std::string AboutText(const char* version) {
  // The string table's text, with the version where it says %s.
  std::string text = AfxLoadString(IDS_ABOUT_TEXT);
  size_t at = text.find("%s");
  // Only the first %s is replaced; text without one is returned unchanged.
  if (at != std::string::npos) text.replace(at, 2, version);
  return text;
}

namespace {

// The add-on exports: plain functions, the caller cleans the stack.
typedef void(__cdecl* ShowAboutFn)(const char*);
typedef void(__cdecl* ShowTipsFn)(const char*, int, int);
typedef void(__cdecl* InitAppInfoFn)(const char*, const char*);
typedef void(__cdecl* InitMenuFn)(HMENU);
typedef int(__cdecl* OnCommandFn)(UINT);

std::string CatalogFailure() {
  const char file[] = "Gallimo.DLL";
  char text[128];
  // The string-table text is used as a format, with the file name as its argument.
  wsprintfA(text, AfxLoadString(IDS_CANT_LOAD_LIBRARY).c_str(), file);
  return text;
}

}  // namespace

CAddonLibrary::CAddonLibrary(const char* file_name, const std::string& failure_message) : m_hModule(nullptr) {
  // The path is always the module's folder plus the file name, not a search of the DLL path.
  std::string path = AfxModuleFolder(nullptr) + file_name;
  m_hModule = LoadLibraryA(path.c_str());
  // The failure is reported here at construction, once per wrapper, never at the calls.
  if (!m_hModule) AfxMessageBox(failure_message.c_str(), MB_OK);
}

CAddonLibrary::~CAddonLibrary() {
  if (m_hModule) FreeLibrary(m_hModule);
}

FARPROC CAddonLibrary::Export(const char* name) const {
  return m_hModule ? GetProcAddress(m_hModule, name) : nullptr;
}

CAboutAddon::CAboutAddon() : m_library("About.DLL", AfxLoadString(IDS_CANT_LOAD_ABOUT)) {}

void CAboutAddon::ShowAbout(const char* text) {
  // A missing library or export makes this do nothing, with no message.
  if (auto show = reinterpret_cast<ShowAboutFn>(m_library.Export("ShowAbout"))) show(text);
}

CTipsAddon::CTipsAddon() : m_library("Tips.DLL", AfxLoadString(IDS_CANT_LOAD_TIPS)) {}

void CTipsAddon::ShowTips(const char* app_name, int show) {
  // The third argument is always 0.
  if (auto tips = reinterpret_cast<ShowTipsFn>(m_library.Export("ShowTips"))) tips(app_name, show, 0);
}

CCatalogAddon::CCatalogAddon() : m_library("Gallimo.DLL", CatalogFailure()) {}

void CCatalogAddon::InitAppInfo(const char* caption, const char* version) {
  if (auto init = reinterpret_cast<InitAppInfoFn>(m_library.Export("InitAppInfo"))) init(caption, version);
}

void CCatalogAddon::InitMenu(HMENU menu) {
  if (auto init = reinterpret_cast<InitMenuFn>(m_library.Export("InitMenu"))) init(menu);
}

bool CCatalogAddon::OnCommand(UINT id) {
  auto command = reinterpret_cast<OnCommandFn>(m_library.Export("OnCommand"));
  // False both when the catalog does not handle the id and when it cannot be called.
  return command && command(id) != 0;
}
