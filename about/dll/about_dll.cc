// About.DLL, the about add-on library: ShowAbout shows the animated about
// window with the caller's credits, modal to the caller's active window.
#include <windows.h>

#include "about/win/about_dlg.h"
#include "fw/win/module.h"
#include "fw/win/win_app.h"

namespace {

// The library's application object: the about window lives as long as the
// library does.
class CAboutApp : public CWinApp {
 public:
  CAboutDLL m_dlgAbout;
  int m_nShowing = 0;  // a window of this library is open
};

CAboutApp theApp;

}  // namespace

extern "C" __declspec(dllexport) void ShowAbout(const char* text) {
  // Templates and pictures come from this library.
  AfxSetResourceHandle(AfxGetInstanceHandle());
  if (theApp.m_nShowing) return;
  theApp.m_nShowing = 1;
  theApp.m_dlgAbout.m_ctrlAbout.SetCreditsText(text ? text : "");
  theApp.m_dlgAbout.m_hWndParent = GetActiveWindow();
  theApp.m_dlgAbout.DoModal();
  theApp.m_nShowing = 0;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  return reason == DLL_PROCESS_ATTACH ? theApp.InitInstance() : TRUE;
}
