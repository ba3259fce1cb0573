#include "app/win/quellix_app.h"

#include <commctrl.h>

#include "app/win/globals.h"
#include "app/win/wizard_frame_dlg.h"

BOOL CQuellixApp::InitInstance() {
  InitCommonControls();
  CWinApp::InitInstance();
  // The dialogs host no ActiveX controls, so there is no container to enable.

  // The advert dialog runs here, before anything else is shown, and the
  // ignore list is loaded from the program folder, once those parts exist.

  g_startupLoad = true;

  CWizardFrameDlg frame;
  m_pMainWnd = &frame;
  frame.DoModal();
  m_pMainWnd = nullptr;
  return FALSE;
}

int CQuellixApp::ExitInstance() { return CWinApp::ExitInstance(); }
