/*
 * Holds the application pointer, which the most recently constructed CWinApp sets. AfxWinMain runs
 * that object on the calling thread with the WinMain arguments.
 */
#include "fw/win/win_app.h"

#include "fw/win/module.h"
#include "fw/win/wnd.h"

namespace {

CWinApp* g_app = nullptr;

}  // namespace

CWinApp* AfxGetApp() { return g_app; }

CWinApp::CWinApp(const char* app_name)
    : m_hInstance(AfxGetInstanceHandle()), m_lpCmdLine(nullptr), m_nCmdShow(SW_SHOWNORMAL) {
  g_app = this;
  m_bAutoDelete = FALSE;  // a global, never deleted by its thread
  char path[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(m_hInstance, path, sizeof path);
  std::string module = n > 0 && n < sizeof path ? std::string(path, n) : std::string();
  if (app_name) {
    app_name_ = app_name;
  } else {
    app_name_ = AfxLoadString(AFX_IDS_APP_TITLE);
    if (app_name_.empty()) {
      // The fallback is the file name without its extension: "C:\dir\app.exe" gives "app". With an
      // empty path, npos + 1 wraps to 0 and the name stays empty.
      std::string file = module.substr(module.find_last_of('\\') + 1);
      app_name_ = file.substr(0, file.rfind('.'));
    }
  }
  // This points into app_name_, so it stays valid for the object's lifetime.
  m_pszAppName = app_name_.c_str();
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
  return CWinThread::Run();
}

int CWinApp::ExitInstance() { return AfxGetQuitCode(); }

int AfxWinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show) {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  app->m_hInstance = instance;
  app->m_lpCmdLine = command_line;
  app->m_nCmdShow = show;
  // The main thread was not started by CreateThread, so the destructor has no thread handle to
  // close.
  app->m_hThread = nullptr;
  app->m_nThreadID = GetCurrentThreadId();
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}
