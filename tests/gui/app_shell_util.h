// Helpers of the application shell's GUI tests: a frame without the
// start-up tip, a program folder copy to take files away from, and the
// windows of another process (the advert, message boxes).
#ifndef QX_TESTS_GUI_APP_SHELL_UTIL_H_
#define QX_TESTS_GUI_APP_SHELL_UTIL_H_

#include <windows.h>

#include <string>
#include <vector>

#include "app/win/wizard_frame_dlg.h"

namespace shell_test {

// The frame as the program makes it, except that its first timer tick
// shows no tip of the day (a modal window that would hold every test).
class QuietFrame : public CWizardFrameDlg {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_TIMER && wParam == kStartupTimer) {
      KillTimer(kStartupTimer);
      return 0;
    }
    return CWizardFrameDlg::WindowProc(message, wParam, lParam);
  }
};

// A fresh folder under the temporary folder holding copies of the named
// files of the build's program folder; removed with the object.
class ProgramCopy {
 public:
  explicit ProgramCopy(const std::vector<std::string>& files);
  ~ProgramCopy();
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
};

// Every file a full installation has.
std::vector<std::string> AllProgramFiles();
// The list without `name`.
std::vector<std::string> Without(std::vector<std::string> files, const std::string& name);

// The start-up advert of process pid: its captionless dialog.
HWND WaitForAdvert(DWORD pid, DWORD timeout_ms);
// Closes the advert through its close mark.
void CloseAdvert(HWND advert);

// Waits for the start-up tip of the day of process pid, closes it and
// waits until it has gone; false when it did not show or stayed.
bool CloseStartupTip(DWORD pid, DWORD timeout_ms);

// A message box of process pid showing `text`, or null after the timeout.
HWND WaitForMessageBox(DWORD pid, const std::string& text, DWORD timeout_ms);
// Whether a message box shows an icon.
bool MessageBoxHasIcon(HWND box);
// Answers a message box with OK.
void AnswerOk(HWND box);

// Sends a button click to a dialog and returns once it has been handled.
void SendClick(HWND dialog, int id);

}  // namespace shell_test

#endif  // QX_TESTS_GUI_APP_SHELL_UTIL_H_
