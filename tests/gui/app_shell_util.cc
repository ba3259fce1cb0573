/*
 * Builds throwaway copies of the program folder and finds, answers or closes the program's dialogs
 * from the test process. ProgramCopy copies chosen files from the binary folder into a fresh
 * temporary folder and empties it again on destruction, while AllProgramFiles and Without choose
 * the file list. The waits poll EnumWindows every 50 ms over the target process's visible
 * dialog-class windows. They tell the advert by its empty caption and picture control, and a
 * message box by its text control. Answers are posted rather than sent, so the test thread never
 * blocks inside the program's modal loops.
 */
#include "tests/gui/app_shell_util.h"

#include "tests/gui/gui_harness.h"

namespace shell_test {

ProgramCopy::ProgramCopy(const std::vector<std::string>& files) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  // The process id and a counter make each folder unique across test processes and within one, for
  // example "qx_program_1234_2\".
  static int counter = 0;
  folder_ = std::string(temp) + "qx_program_" + std::to_string(GetCurrentProcessId()) + "_" +
            std::to_string(++counter) + "\\";
  CreateDirectoryA(folder_.c_str(), nullptr);
  std::string bin = gui::BinFolder();
  // FALSE lets a file that is already in the folder be overwritten.
  for (const std::string& file : files) CopyFileA((bin + file).c_str(), (folder_ + file).c_str(), FALSE);
}

// Only files are deleted, so RemoveDirectoryA succeeds only when nothing else was created inside
// the folder.
ProgramCopy::~ProgramCopy() {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder_ + "*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((folder_ + found.cFileName).c_str());
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  RemoveDirectoryA(folder_.c_str());
}

std::vector<std::string> AllProgramFiles() {
  return {"quellix.exe", "About.DLL", "Gallimo.DLL", "Tips.DLL", "compress.dll", "enc_dec.dll", "vizuz.dat"};
}

// Drops every entry equal to name; a name that is not in the list leaves it unchanged.
std::vector<std::string> Without(std::vector<std::string> files, const std::string& name) {
  std::vector<std::string> kept;
  for (const std::string& f : files)
    if (f != name) kept.push_back(f);
  return kept;
}

namespace {

struct Find {
  DWORD pid;
  const std::string* text;  // null: the advert
  HWND found;
};

std::string ClassOf(HWND hwnd) {
  char name[64] = "";
  GetClassNameA(hwnd, name, sizeof name);
  return name;
}

BOOL CALLBACK Match(HWND hwnd, LPARAM param) {
  Find* find = reinterpret_cast<Find*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  // Returning TRUE continues the enumeration; FALSE stops it at the first match.
  if (pid != find->pid || !IsWindowVisible(hwnd) || ClassOf(hwnd) != "#32770") return TRUE;
  if (!find->text) {
    // The advert: no caption, one picture control of its own id.
    if (gui::WindowText(hwnd).empty() && GetDlgItem(hwnd, 1090)) {
      find->found = hwnd;
      return FALSE;
    }
    return TRUE;
  }
  HWND text = GetDlgItem(hwnd, 0xFFFF);  // a message box's text
  if (text && gui::WindowText(text) == *find->text) {
    find->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

HWND WaitFor(DWORD pid, const std::string* text, DWORD timeout_ms) {
  DWORD start = GetTickCount();
  for (;;) {
    Find find = {pid, text, nullptr};
    EnumWindows(&Match, reinterpret_cast<LPARAM>(&find));
    if (find.found) return find.found;
    // Unsigned subtraction of tick counts stays correct across wraparound; a timeout of 0 means a
    // single look.
    if (GetTickCount() - start >= timeout_ms) return nullptr;
    Sleep(50);
  }
}

BOOL CALLBACK FindIcon(HWND hwnd, LPARAM param) {
  // Only a visible static control in icon style that actually holds an icon counts.
  if (ClassOf(hwnd) == "Static" && (GetWindowLongA(hwnd, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
      IsWindowVisible(hwnd) && SendMessageA(hwnd, STM_GETICON, 0, 0) != 0) {
    *reinterpret_cast<bool*>(param) = true;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND WaitForAdvert(DWORD pid, DWORD timeout_ms) { return WaitFor(pid, nullptr, timeout_ms); }

// Posted rather than sent, so the test does not wait while the advert handles the click.
void CloseAdvert(HWND advert) { PostMessageA(advert, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(357, 27)); }

bool CloseStartupTip(DWORD pid, DWORD timeout_ms) {
  HWND tip = gui::WaitForWindow(pid, "Tip of the Day - Quellix Pro", "#32770", timeout_ms);
  if (!tip) return false;
  // Cancel is posted, then the wait confirms that the tip window has gone.
  PostMessageA(tip, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  return gui::WaitForGone(tip, timeout_ms);
}

HWND WaitForMessageBox(DWORD pid, const std::string& text, DWORD timeout_ms) { return WaitFor(pid, &text, timeout_ms); }

bool MessageBoxHasIcon(HWND box) {
  bool found = false;
  EnumChildWindows(box, &FindIcon, reinterpret_cast<LPARAM>(&found));
  return found;
}

void AnswerOk(HWND box) { PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

void SendClick(HWND dialog, int id) {
  // Sent synchronously, with the control's handle as lParam, just as a real click's notification
  // would carry it.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

}  // namespace shell_test
