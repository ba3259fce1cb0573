// CWinApp is the program's one application object: constructed as a
// global, it is found by WinMain, which runs InitInstance, Run, ExitInstance.
#ifndef QX_FW_WIN_WIN_APP_H_
#define QX_FW_WIN_WIN_APP_H_

#include <windows.h>

#include <string>

#include "fw/win/thread.h"

// The string table entry with the application's title.
constexpr UINT AFX_IDS_APP_TITLE = 0xE000;

class CWinApp : public CWinThread {
 public:
  // Registers the object as the application; there is one per module.
  explicit CWinApp(const char* app_name = nullptr);
  ~CWinApp() override;

  // False from InitInstance skips Run: ExitInstance's result is the exit code.
  BOOL InitInstance() override;
  int Run() override;
  int ExitInstance() override;


  HINSTANCE m_hInstance;
  LPSTR m_lpCmdLine;
  int m_nCmdShow;
  const char* m_pszAppName;  // the title string, else the program's file name

 private:
  std::string app_name_;
};

CWinApp* AfxGetApp();

// The body of WinMain.
int AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);

#endif  // QX_FW_WIN_WIN_APP_H_
