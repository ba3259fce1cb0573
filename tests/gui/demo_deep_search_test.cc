// A Deep Search of the demo machine, as a user runs it: it ends, on the
// results page, with the demo items among the findings. It needs the demo
// prefix that packaging/demo.sh lays out, so it runs only where
// tests/wine/demo_deep_search.sh starts it there, with QX_DEMO_FOLDER naming
// the installed program folder.
#include <windows.h>
#include <commctrl.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "gtest/gtest.h"
#include "res/resource.h"
#include "tests/gui/app_shell_util.h"
#include "tests/gui/gui_harness.h"

namespace {

constexpr DWORD kTimeout = 30000;
// A bound for a hung scan only: the demo machine's drive C: takes well under
// a minute.
constexpr DWORD kScanBound = 20 * 60 * 1000;

struct FindControl {
  int id;
  HWND found;
};

BOOL CALLBACK MatchControl(HWND hwnd, LPARAM param) {
  FindControl* find = reinterpret_cast<FindControl*>(param);
  if (GetDlgCtrlID(hwnd) != find->id || !IsWindowVisible(hwnd)) return TRUE;
  find->found = hwnd;
  return FALSE;
}

// A visible control anywhere inside the frame (the pages are its children).
HWND VisibleControl(HWND frame, int id) {
  FindControl find = {id, nullptr};
  EnumChildWindows(frame, &MatchControl, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

std::string ListText(HWND list, int item, int column) {
  // The list lives in the program's process: its text is fetched through a
  // buffer there.
  DWORD pid = 0;
  GetWindowThreadProcessId(list, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (process == nullptr) return std::string();
  constexpr SIZE_T kText = 512;
  char* remote = static_cast<char*>(
      VirtualAllocEx(process, nullptr, sizeof(LVITEMA) + kText, MEM_COMMIT, PAGE_READWRITE));
  std::string text;
  if (remote != nullptr) {
    LVITEMA lv = {};
    lv.iSubItem = column;
    lv.cchTextMax = kText;
    lv.pszText = remote + sizeof(LVITEMA);
    char buffer[kText] = "";
    if (WriteProcessMemory(process, remote, &lv, sizeof lv, nullptr) &&
        SendMessageA(list, LVM_GETITEMTEXTA, item, reinterpret_cast<LPARAM>(remote)) >= 0 &&
        ReadProcessMemory(process, remote + sizeof(LVITEMA), buffer, kText, nullptr)) {
      buffer[kText - 1] = '\0';
      text = buffer;
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  return text;
}

TEST(DemoDeepSearch, EndsOnTheResultsPageWithTheDemoItems) {
  const char* folder = std::getenv("QX_DEMO_FOLDER");
  if (folder == nullptr) GTEST_SKIP() << "runs in the demo prefix, from tests/wine/demo_deep_search.sh";
  std::string program_folder = folder;
  if (program_folder.empty() || program_folder.back() != '\\') program_folder += '\\';

  // The demo machine has no drive Z: (the host's root).
  EXPECT_EQ(GetLogicalDrives() & (1u << ('Z' - 'A')), 0u);

  gui::LetWineDrawFrames();
  gui::Process program;
  ASSERT_TRUE(program.Start(program_folder, "quellix.exe"));
  HWND advert = shell_test::WaitForAdvert(program.Id(), kTimeout);
  ASSERT_NE(advert, nullptr);
  shell_test::CloseAdvert(advert);
  HWND frame = gui::WaitForWindow(program.Id(), "Quellix Free", "#32770", kTimeout);
  ASSERT_NE(frame, nullptr);
  shell_test::CloseStartupTip(program.Id(), kTimeout);
  HWND next = GetDlgItem(frame, IDC_FRAME_NEXT);
  for (DWORD start = GetTickCount(); !IsWindowEnabled(next) && GetTickCount() - start < kTimeout;)
    Sleep(50);
  ASSERT_TRUE(IsWindowEnabled(next));

  HWND deep = VisibleControl(frame, IDC_METHOD_DEEP);
  ASSERT_NE(deep, nullptr);
  SendMessageA(deep, BM_CLICK, 0, 0);
  ASSERT_EQ(SendMessageA(deep, BM_GETCHECK, 0, 0), BST_CHECKED);
  gui::ClickButton(frame, IDC_FRAME_NEXT);

  HWND results = nullptr;
  for (DWORD start = GetTickCount(); GetTickCount() - start < kScanBound; Sleep(200)) {
    results = VisibleControl(frame, IDC_RESULTS_LIST);
    if (results != nullptr) break;
    ASSERT_FALSE(program.WaitForExit(0)) << "the program ended during the scan";
  }
  ASSERT_NE(results, nullptr) << "the Deep Search did not end";

  std::string paths;
  int count = static_cast<int>(SendMessageA(results, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) paths += ListText(results, i, 3) + "\n";
  std::string upper = paths;
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  for (const char* item : {"\\QUELLIX DEMO ADWARE\\DEMOADWARE.EXE", "\\SYSTEM32\\QXDEMOHOOK.DLL",
                           "HKEY_LOCAL_MACHINE\\SOFTWARE\\QUELLIX DEMO\\STARTUP AGENT",
                           "\\USER@DEMO-TRACKER.TXT"}) {
    EXPECT_NE(upper.find(item), std::string::npos) << item << " is not among\n" << paths;
  }
  EXPECT_EQ(upper.find("Z:\\"), std::string::npos) << paths;

  gui::ClickButton(frame, IDC_FRAME_CLOSE);
  ASSERT_TRUE(program.WaitForExit(kTimeout));
}

}  // namespace
