// Binding of the optional add-on libraries beside the program (About.DLL,
// Tips.DLL, Gallimo.DLL): loaded by full path from the program folder, each
// export looked up by name at the moment it is called.
#ifndef QX_APP_WIN_ADDON_LIBRARY_H_
#define QX_APP_WIN_ADDON_LIBRARY_H_

#include <windows.h>

#include <string>

// One library use. A library that does not load leaves no handle and is
// reported once, with `failure_message` in an OK box without an icon.
class CAddonLibrary {
 public:
  CAddonLibrary(const char* file_name, const std::string& failure_message);
  ~CAddonLibrary();  // releases the library
  CAddonLibrary(const CAddonLibrary&) = delete;
  CAddonLibrary& operator=(const CAddonLibrary&) = delete;

  bool IsLoaded() const { return m_hModule != nullptr; }
  // The export, looked up now; null without the library or the export.
  FARPROC Export(const char* name) const;

 private:
  HMODULE m_hModule;
};

// About.DLL: ShowAbout(text).
class CAboutAddon {
 public:
  CAboutAddon();
  void ShowAbout(const char* text);

 private:
  CAddonLibrary m_library;
};

// Tips.DLL: ShowTips(application name, show switch, 0).
class CTipsAddon {
 public:
  CTipsAddon();
  void ShowTips(const char* app_name, int show);

 private:
  CAddonLibrary m_library;
};

// Gallimo.DLL: the catalog's menu and commands.
class CCatalogAddon {
 public:
  CCatalogAddon();
  void InitAppInfo(const char* caption, const char* version);
  void InitMenu(HMENU menu);
  // True when the catalog handled the command.
  bool OnCommand(UINT id);

 private:
  CAddonLibrary m_library;
};

// The text handed to ShowAbout: the program's name, its release and the
// maker's credits.
std::string AboutText(const char* version);

#endif  // QX_APP_WIN_ADDON_LIBRARY_H_
