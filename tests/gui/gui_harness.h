// Helpers of the GUI tests: start the program, find its windows, press their
// buttons, read what they show, answer message boxes, save screenshots, set
// registry strings for a test's life and record the addresses it opens.
#ifndef QX_TESTS_GUI_GUI_HARNESS_H_
#define QX_TESTS_GUI_GUI_HARNESS_H_

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "fw/win/message_box.h"

namespace gui {

// The folder of the test binary: the build's program folder.
std::string BinFolder();
// <build>/screenshots\ (created on demand).
std::string ScreenshotFolder();

// Lets windows that Wine creates after this call draw their own caption and
// border, so that screenshots under a bare Xvfb (no window manager) show them.
void LetWineDrawFrames();

// A program started with CreateProcess; killed if still running when the
// object goes.
class Process {
 public:
  Process() = default;
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Starts folder + exe with the given current directory ("" = folder).
  bool Start(const std::string& folder, const std::string& exe, const std::string& current_dir = "");
  // Waits for the end; false on timeout.
  bool WaitForExit(DWORD timeout_ms);
  DWORD ExitCode() const;
  DWORD Id() const { return info_.dwProcessId; }
  void Kill();

 private:
  PROCESS_INFORMATION info_ = {};
};

// A visible top-level window of process `pid` (0: any) whose caption and
// class match ("" or null: any), waiting up to timeout_ms.
HWND WaitForWindow(DWORD pid, const char* caption, const char* class_name, DWORD timeout_ms);
// The same in this process's windows, found from another thread.
HWND WaitForOwnWindow(const char* caption, const char* class_name, DWORD timeout_ms);

// A window's text, fetched by message so it works across processes.
std::string WindowText(HWND hwnd);
// Texts of the child windows of one class ("Static", "Button"), in order.
std::vector<std::string> ChildTexts(HWND parent, const char* class_name);

// Presses a dialog's button as a click does (BM_CLICK, posted as
// WM_COMMAND when the button cannot take a click).
void ClickButton(HWND dialog, int id);
// Sends a menu command to a window as choosing the item does.
void ChooseMenuCommand(HWND window, int id);

// Writes the screen area of a window to a 24-bit BMP file.
bool SaveScreenshot(HWND hwnd, const std::string& path);

// Pumps this thread's messages for a while (for in-process windows).
void PumpFor(DWORD ms);
// Pumps this thread's messages until done() holds; false when the timeout
// passed first. done() is asked between messages, never inside one.
bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms = 30000);
// Waits, without pumping, until done() holds (a condition that another
// thread or process makes true); false when the timeout passed first.
bool WaitUntil(const std::function<bool()>& done, DWORD timeout_ms);
// Dispatches what this thread's queue holds now, without waiting for more:
// a posted message that was ever going to come from a finished sender has
// come once this returns. False when it stopped at a quit message, which
// stays posted for the loop that owns it.
bool PumpPending();
// Waits until a window (of any thread) has been destroyed.
bool WaitForGone(HWND hwnd, DWORD timeout_ms);
// Has a window and its children paint now, waiting until they have: a
// screenshot taken next shows what the window holds.
void PaintNow(HWND hwnd);
// Removes a quit message left in this thread's queue; its exit code, or -1.
int TakeQuitMessage();

// Answers every message box through the program's seam while alive, and
// keeps what each would have shown.
class BoxRecorder {
 public:
  struct Box {
    std::string text;
    std::string caption;
    UINT type;
  };
  explicit BoxRecorder(int answer = IDOK);
  ~BoxRecorder();
  std::vector<Box> boxes;

 private:
  MessageBoxHandler previous_;
};

// Sets a registry string value for the object's life, then puts back what
// was there before, or removes it. A null name is the key's default value.
class ScopedRegistryString {
 public:
  ScopedRegistryString(HKEY root, const std::string& key, const char* name, const std::string& value);
  ~ScopedRegistryString();
  ScopedRegistryString(const ScopedRegistryString&) = delete;
  ScopedRegistryString& operator=(const ScopedRegistryString&) = delete;
  bool ok() const { return set_; }

 private:
  HKEY root_;
  std::string key_, name_;
  bool named_;
  bool had_ = false, set_ = false;
  std::string previous_;
};

// The log of qxtest_url_recorder.exe, the tests' stand-in browser: a file of
// the object's own, removed with it, that gets a line for each address the
// recorder is started with.
class UrlRecorderLog {
 public:
  UrlRecorderLog();
  ~UrlRecorderLog();
  UrlRecorderLog(const UrlRecorderLog&) = delete;
  UrlRecorderLog& operator=(const UrlRecorderLog&) = delete;

  // The open command a protocol or a file class gets to start the recorder.
  std::string Command() const;
  // The addresses recorded so far, in the order they came.
  std::vector<std::string> Urls() const;
  // The addresses, sorted (each opening is a process of its own, so they may
  // land in any order), once at least `count` have come or the timeout has
  // passed; this thread's messages are pumped meanwhile.
  std::vector<std::string> WaitForUrls(size_t count, DWORD timeout_ms) const;

 private:
  std::string path_;
};

}  // namespace gui

#endif  // QX_TESTS_GUI_GUI_HARNESS_H_
