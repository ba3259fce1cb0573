#include "app/win/quellix_app.h"

#include <commctrl.h>

#include "app/win/globals.h"
#include "app/win/wizard_frame_dlg.h"
#include "fw/win/error_mode.h"
#include "fw/win/message_box.h"
#include "res/resource.h"
#include "ui/win/adver_dialog.h"

BOOL CQuellixApp::InitInstance() {
  // Before the first worker thread (the advert's animation) starts.
  SetProgramErrorMode();
  InitCommonControls();
  CWinApp::InitInstance();
  // The dialogs host no ActiveX controls, so there is no container to enable.

  CAdverDialog advert;
  advert.DoModal();

  // A damaged list has been deleted by now; the posted quit ends the
  // frame's modal loop as soon as it starts.
  if (TheIgnoreList().load() == IgnoreLoadResult::kWrongVersion) {
    AfxMessageBox(IDS_IGNORE_LIST_WRONG, MB_ICONSTOP);
    PostQuitMessage(0);
  }

  g_startupLoad = true;

  CWizardFrameDlg frame;
  m_pMainWnd = &frame;
  frame.DoModal();
  m_pMainWnd = nullptr;
  return FALSE;
}

int CQuellixApp::ExitInstance() { return CWinApp::ExitInstance(); }
