/*
 * Helpers for the GUI tests: they start and stop the program under test, find windows by process,
 * caption and class, read and click controls, pump or wait for messages, and save screenshots.
 * Process owns the handles CreateProcessA fills in and kills a child that is still running when
 * the object ends. BoxRecorder, ScopedRegistryString and UrlRecorderLog are scope guards: each
 * sets up a message-box handler, a registry value or a temporary file path in its constructor and
 * puts back or removes it in its destructor, so their lifetimes must span the code that depends on
 * them.
 */
#include "tests/gui/gui_harness.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace gui {

std::string BinFolder() {
  char path[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder(path, n);
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

std::string ScreenshotFolder() {
  std::string bin = BinFolder();
  std::string parent = bin.substr(0, bin.find_last_of('\\', bin.size() - 2) + 1);
  std::string folder = parent + "screenshots\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

void LetWineDrawFrames() {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\X11 Driver", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  // No window manager runs on the test display: Wine draws the frames and
  // manages the top-level windows itself, as Windows does, instead of
  // waiting for a manager's answer each time a window hides.
  RegSetValueExA(key, "Decorated", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
  // The length 2 counts the terminating zero of "N"; the demo test calls this before starting the
  // program.
  RegSetValueExA(key, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
  RegCloseKey(key);
}

Process::~Process() {
  if (info_.hProcess) {
    // A child still running is terminated first, so no test leaves it behind, and only then are
    // both handles closed.
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) Kill();
    CloseHandle(info_.hProcess);
    CloseHandle(info_.hThread);
  }
}

bool Process::Start(const std::string& folder, const std::string& exe, const std::string& current_dir) {
  std::string path = folder + exe;
  // The quoted path serves as the command line so a folder with spaces stays one argument;
  // CreateProcessA may write into that buffer, hence &command[0].
  std::string command = "\"" + path + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  std::string dir = current_dir.empty() ? folder : current_dir;
  return CreateProcessA(path.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &startup,
                        &info_) != FALSE;
}

bool Process::WaitForExit(DWORD timeout_ms) {
  // A timeout of 0 only polls; false also when no process was ever started.
  return info_.hProcess && WaitForSingleObject(info_.hProcess, timeout_ms) == WAIT_OBJECT_0;
}

DWORD Process::ExitCode() const {
  // STILL_ACTIVE comes back both while the process runs and when none was started.
  DWORD code = STILL_ACTIVE;
  if (info_.hProcess) GetExitCodeProcess(info_.hProcess, &code);
  return code;
}

void Process::Kill() {
  if (!info_.hProcess) return;
  // Exit code 255 marks a kill; the wait of up to 5 seconds lets the process end before its
  // handles are closed.
  TerminateProcess(info_.hProcess, 255);
  WaitForSingleObject(info_.hProcess, 5000);
}

namespace {

struct Search {
  DWORD pid;
  const char* caption;
  const char* class_name;
  HWND found;
};

// Tests run cheapest first: process, visibility, class, caption; a zero pid or a null or empty
// class or caption matches anything, and returning FALSE stops EnumWindows at the first match.
BOOL CALLBACK MatchWindow(HWND hwnd, LPARAM param) {
  Search* search = reinterpret_cast<Search*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (search->pid && pid != search->pid) return TRUE;
  if (!IsWindowVisible(hwnd)) return TRUE;
  if (search->class_name && *search->class_name) {
    char name[256];
    if (!GetClassNameA(hwnd, name, sizeof name) || lstrcmpA(name, search->class_name) != 0) return TRUE;
  }
  if (search->caption && *search->caption && WindowText(hwnd) != search->caption) return TRUE;
  search->found = hwnd;
  return FALSE;
}

}  // namespace

// The search is rebuilt each round so no earlier result carries over; enumeration runs before the
// timeout check, so a window appearing at the last moment is still found.
HWND WaitForWindow(DWORD pid, const char* caption, const char* class_name, DWORD timeout_ms) {
  DWORD start = GetTickCount();
  for (;;) {
    Search search = {pid, caption, class_name, nullptr};
    EnumWindows(&MatchWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    if (GetTickCount() - start >= timeout_ms) return nullptr;
    Sleep(50);
  }
}

HWND WaitForOwnWindow(const char* caption, const char* class_name, DWORD timeout_ms) {
  return WaitForWindow(GetCurrentProcessId(), caption, class_name, timeout_ms);
}

std::string WindowText(HWND hwnd) {
  // SMTO_ABORTIFHUNG and the 5-second bound keep a busy window of another thread from stalling the
  // caller; got is the character count without the terminator, and texts beyond 4095 characters
  // are cut.
  char buffer[4096];
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutA(hwnd, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000,
                           &got))
    return std::string();
  return std::string(buffer, got);
}

namespace {

struct ChildSearch {
  const char* class_name;
  std::vector<std::string>* texts;
};

BOOL CALLBACK CollectChild(HWND hwnd, LPARAM param) {
  ChildSearch* search = reinterpret_cast<ChildSearch*>(param);
  char name[256];
  // Unlike MatchWindow this class match ignores case; returning TRUE always lets the enumeration
  // visit all descendants, not only direct children.
  if (GetClassNameA(hwnd, name, sizeof name) && lstrcmpiA(name, search->class_name) == 0)
    search->texts->push_back(WindowText(hwnd));
  return TRUE;
}

}  // namespace

std::vector<std::string> ChildTexts(HWND parent, const char* class_name) {
  std::vector<std::string> texts;
  ChildSearch search = {class_name, &texts};
  EnumChildWindows(parent, &CollectChild, reinterpret_cast<LPARAM>(&search));
  return texts;
}

void ClickButton(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  if (button && IsWindowEnabled(button)) {
    // A click needs the button's thread; post it so that a modal loop that
    // the click starts does not hold the caller.
    PostMessageA(button, BM_CLICK, 0, 0);
  } else {
    // A missing or disabled button cannot be clicked, so the command it would send is posted to
    // the dialog directly, with a possibly null button handle.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  }
}

// Notification code 0 and a zero lParam make the command look like a menu choice rather than a
// control's notification.
void ChooseMenuCommand(HWND window, int id) { PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

// Copies the screen pixels inside the window rectangle, so anything overlapping it is captured
// too, into a 24-bit BMP file; false on an empty rectangle, a failed copy or a failed write.
bool SaveScreenshot(HWND hwnd, const std::string& path) {
  RECT rect;
  if (!GetWindowRect(hwnd, &rect)) return false;
  int width = rect.right - rect.left;
  int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as the file stores it
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    ok = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY) != FALSE;
    // The bits are read straight from the DIB section below, so pending drawing must be finished
    // first.
    GdiFlush();
    SelectObject(memory, old);
    // Rows are padded to a multiple of 4 bytes: a width of 101 needs 303 bytes, rounded up to 304.
    DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    DWORD size = stride * static_cast<DWORD>(height);
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    // A 24-bit bitmap has no colour table, so the pixels follow the two headers directly.
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + size;
    info.bmiHeader.biSizeImage = size;
    FILE* out = ok ? std::fopen(path.c_str(), "wb") : nullptr;
    ok = out && std::fwrite(&file, sizeof file, 1, out) == 1 &&
         std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 && std::fwrite(bits, size, 1, out) == 1;
    // A failed close counts as failure, since buffered data may not have reached the file.
    if (out && std::fclose(out) != 0) ok = false;
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return ok;
}

void PumpFor(DWORD ms) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    // Stops early once a WM_QUIT is met, leaving it reposted for the caller.
    if (!PumpPending()) return;
    Sleep(10);
  }
}

// done is checked after each pump, so it runs at least once even with a zero timeout; the wait
// sleeps up to 10 ms but wakes on any new input.
bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms) {
  DWORD start = GetTickCount();
  for (;;) {
    PumpPending();
    if (done()) return true;
    if (GetTickCount() - start > timeout_ms) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

// Nothing is pumped here, so this suits conditions changed by other threads or processes; this
// thread's windows get no messages meanwhile.
bool WaitUntil(const std::function<bool()>& done, DWORD timeout_ms) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > timeout_ms) return false;
    Sleep(10);
  }
  return true;
}

bool PumpPending() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The quit is posted again so that an outer loop or TakeQuitMessage still sees it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return true;
}

bool WaitForGone(HWND hwnd, DWORD timeout_ms) {
  return WaitUntil([hwnd] { return !IsWindow(hwnd); }, timeout_ms);
}

void PaintNow(HWND hwnd) {
  // The paint messages go to the window's own thread and are answered
  // before this returns.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

int TakeQuitMessage() {
  MSG msg;
  // Only a pending WM_QUIT is removed; -1 means none was queued.
  if (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return static_cast<int>(msg.wParam);
  return -1;
}

BoxRecorder::BoxRecorder(int answer) {
  // The handler captures this, so the recorder must stay at its address while installed; the
  // previous handler is kept and restored by the destructor, so recorders nest.
  previous_ = SetMessageBoxHandler([this, answer](HWND, const char* text, const char* caption, UINT type) {
    boxes.push_back(Box{text, caption, type});
    return answer;
  });
}

BoxRecorder::~BoxRecorder() { SetMessageBoxHandler(std::move(previous_)); }

ScopedRegistryString::ScopedRegistryString(HKEY root, const std::string& key, const char* name,
                                           const std::string& value)
    : root_(root), key_(key), name_(name ? name : ""), named_(name != nullptr) {
  HKEY handle;
  if (RegCreateKeyExA(root_, key_.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &handle,
                      nullptr) != ERROR_SUCCESS)
    return;
  const char* value_name = named_ ? name_.c_str() : nullptr;
  char old[2048];
  DWORD size = sizeof old, type = 0;
  // Only string values count as a previous value to restore.
  had_ = RegQueryValueExA(handle, value_name, nullptr, &type, reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS &&
         (type == REG_SZ || type == REG_EXPAND_SZ);
  // A stored terminator is dropped: "ab" stored with its zero has size 3 and gives "ab".
  if (had_) previous_.assign(old, size && old[size - 1] == '\0' ? size - 1 : size);
  set_ = RegSetValueExA(handle, value_name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
  RegCloseKey(handle);
}

ScopedRegistryString::~ScopedRegistryString() {
  HKEY handle;
  // If the key cannot be opened nothing is restored; the key the constructor may have created
  // stays in place.
  if (RegOpenKeyExA(root_, key_.c_str(), 0, KEY_SET_VALUE, &handle) != ERROR_SUCCESS) return;
  const char* value_name = named_ ? name_.c_str() : nullptr;
  if (had_)
    RegSetValueExA(handle, value_name, 0, REG_SZ, reinterpret_cast<const BYTE*>(previous_.c_str()),
                   static_cast<DWORD>(previous_.size() + 1));
  else
    RegDeleteValueA(handle, value_name);
  RegCloseKey(handle);
}

UrlRecorderLog::UrlRecorderLog() {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  // The process id and the counter make each log path distinct across processes and within one,
  // and deleting it first keeps stale lines from being read.
  static int counter = 0;
  path_ = std::string(temp) + "qx_urls_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter) +
          ".txt";
  DeleteFileA(path_.c_str());
}

UrlRecorderLog::~UrlRecorderLog() { DeleteFileA(path_.c_str()); }

std::string UrlRecorderLog::Command() const {
  // In the form of a shell open command, %1 standing for the URL; the recorder program sits beside
  // the test binary.
  return "\"" + BinFolder() + "qxtest_url_recorder.exe\" \"" + path_ + "\" \"%1\"";
}

std::vector<std::string> UrlRecorderLog::Urls() const {
  std::string text;
  if (FILE* file = std::fopen(path_.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
  }
  std::vector<std::string> urls;
  size_t begin = 0, end;
  // Only lines ended by a newline count, so a last line still being written is not returned yet.
  while ((end = text.find('\n', begin)) != std::string::npos) {
    urls.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return urls;
}

std::vector<std::string> UrlRecorderLog::WaitForUrls(size_t count, DWORD timeout_ms) const {
  DWORD start = GetTickCount();
  std::vector<std::string> urls;
  while ((urls = Urls()).size() < count && GetTickCount() - start < timeout_ms) PumpFor(50);
  std::sort(urls.begin(), urls.end());
  return urls;
}

}  // namespace gui
