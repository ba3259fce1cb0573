// The search methods' options against Wine's real registry, folders and
// drives, and the custom page's checks of its folder and drive choices.
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "app/win/custom_options_page.h"
#include "app/win/method_selection_page.h"
#include "app/win/process_objects.h"
#include "gtest/gtest.h"
#include "res/resource.h"
#include "scan/scan_options.h"
#include "tests/gui/gui_harness.h"

namespace {

// The display names of the shared scan options' registry roots, in stored order, so tests can
// compare what the last Build call chose.
std::vector<std::string> RootNames() {
  std::vector<std::string> names;
  for (const ScanRegistryRoot& r : TheScanOptions().registryRoots) names.push_back(r.displayName);
  return names;
}

// Every entry is "hive\\subkey", and the order here is the order the Express roots are expected
// in.
const char* const kExpressRoots[] = {
    "HKEY_CLASSES_ROOT\\clsid",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunServices",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunServicesOnce",
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\RunServices",
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\RunServicesOnce",
};

// The Express roots that open here, found with the registry itself.
std::vector<std::string> OpeningExpressRoots() {
  std::vector<std::string> names;
  for (const char* name : kExpressRoots) {
    std::string full = name;
    // The hive is the text before the first backslash; any hive other than the two named maps to
    // HKEY_CURRENT_USER, which covers the last four entries.
    size_t slash = full.find('\\');
    std::string hive = full.substr(0, slash);
    HKEY root = hive == "HKEY_CLASSES_ROOT" ? HKEY_CLASSES_ROOT
                : hive == "HKEY_LOCAL_MACHINE" ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    HKEY key;
    // A root counts only if it opens for reading on this system, so the expected list follows the
    // prefix's actual keys rather than the whole table.
    if (RegOpenKeyExA(root, full.substr(slash + 1).c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      RegCloseKey(key);
      names.push_back(full);
    }
  }
  return names;
}

// Fixed drives as two-character names such as "C:", in letter order; bit 0 of the mask is A, so a
// set bit 2 whose root is fixed gives "C:".
std::vector<std::string> FixedDrives() {
  std::vector<std::string> drives;
  DWORD mask = GetLogicalDrives();
  for (int bit = 0; bit < 32; ++bit) {
    char root[4] = {static_cast<char>('A' + bit), ':', '\\', 0};
    if ((mask & (1u << bit)) && GetDriveTypeA(root) == DRIVE_FIXED) drives.push_back(std::string(root, 2));
  }
  return drives;
}

// The pages live in a plain window of this thread.
class SearchOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A hidden popup of this thread serves as parent; Attach wraps its handle in host_ so the
    // pages' Create calls can take it.
    host_hwnd_ = CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(host_hwnd_, nullptr);
    host_.Attach(host_hwnd_);
  }
  void TearDown() override {
    // The pages go before their host, since destroying the host first would take their child
    // windows down under them.
    method_.DestroyWindow();
    custom_.DestroyWindow();
    host_.DestroyWindow();
  }

  HWND host_hwnd_ = nullptr;
  CWnd host_;
  CQuellixMethodSelection method_;
  CSpyWareCustomSearchOptions custom_;
};

TEST_F(SearchOptionsTest, MethodPageStartsOnExpressWithTheHeuristicsOff) {
  // Setting level 2 first shows that creating the page resets the heuristics to 0 rather than just
  // leaving them alone.
  SetHeuristicLevelSetting(2);
  ASSERT_TRUE(method_.Create(CQuellixMethodSelection::IDD, &host_));
  EXPECT_EQ(method_.SelectedMethod(), 0);
  EXPECT_EQ(method_.IsDlgButtonChecked(IDC_METHOD_EXPRESS), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(HeuristicLevelSetting(), 0);
  EXPECT_FALSE(method_.IsLoading());  // start-up did not ask for a load
}

TEST_F(SearchOptionsTest, ExpressAndDeepOnThisSystem) {
  ASSERT_TRUE(method_.Create(CQuellixMethodSelection::IDD, &host_));
  method_.BuildExpressOptions();
  EXPECT_EQ(RootNames(), OpeningExpressRoots());
  std::vector<std::string> folders;
  char windows[1024];
  ASSERT_GT(GetWindowsDirectoryA(windows, sizeof windows), 0u);
  folders.push_back(windows);
  // The Windows folder comes first, then Program Files, local application data and documents,
  // skipping any folder the shell cannot resolve; the options must list exactly these.
  for (int csidl : {CSIDL_PROGRAM_FILES, CSIDL_LOCAL_APPDATA, CSIDL_PERSONAL}) {
    char path[MAX_PATH];
    if (SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE)) folders.push_back(path);
  }
  EXPECT_EQ(TheScanOptions().folders, folders);
  EXPECT_TRUE(TheScanOptions().scanCookies);
  EXPECT_TRUE(TheScanOptions().scanMemory);

  // Deep replaces the Express choices: four whole hives on the NT family and every fixed drive as
  // a folder.
  method_.BuildDeepOptions();
  // Wine reports the NT family unless told otherwise (see the 9x test).
  EXPECT_EQ(RootNames(), (std::vector<std::string>{"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT",
                                                   "HKEY_PERFORMANCE_DATA"}));
  EXPECT_EQ(TheScanOptions().folders, FixedDrives());
  EXPECT_TRUE(TheScanOptions().scanCookies);
}

// The 9x family, through Wine's per-program version setting: a helper
// program builds the Deep options and prints the roots.
TEST(SearchOptions9x, DeepTakesTheDynamicDataHive) {
  // Wine applies an AppDefaults Version only to the named executable, so the helper sees win98
  // while this test process stays on the NT family.
  const char key_path[] = "Software\\Wine\\AppDefaults\\qxtest_options.exe";
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key_path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size 6 counts "win98" and its terminating null.
  RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("win98"), 6);
  RegCloseKey(key);

  // The pipe handles are inheritable, but the read end is then excluded so that the child holds
  // only the write end.
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  ASSERT_TRUE(CreatePipe(&read, &write, &sa, 0));
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write;
  startup.hStdError = write;
  PROCESS_INFORMATION info = {};
  std::string path = gui::BinFolder() + "qxtest_options.exe";
  std::string command = "\"" + path + "\"";
  ASSERT_TRUE(CreateProcessA(path.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info));
  // Closing the parent's copy of the write end lets ReadFile report end of output once the child
  // exits; otherwise the read loop would never end.
  CloseHandle(write);
  std::string out;
  char buffer[512];
  DWORD got = 0;
  while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got) out.append(buffer, got);
  WaitForSingleObject(info.hProcess, 20000);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  CloseHandle(read);
  // Removing the key keeps the win98 setting from reaching later runs of the helper.
  RegDeleteKeyA(HKEY_CURRENT_USER, key_path);
  std::string lines;
  // Carriage returns are dropped so the output compares the same whatever line endings the helper
  // writes.
  for (char ch : out)
    if (ch != '\r') lines += ch;

  // Besides the family line, the only difference from the NT roots is HKEY_DYN_DATA in place of
  // HKEY_PERFORMANCE_DATA.
  EXPECT_EQ(lines,
            "family 1\n"
            "HKEY_CURRENT_USER\nHKEY_LOCAL_MACHINE\nHKEY_CLASSES_ROOT\nHKEY_DYN_DATA\n");
}

TEST_F(SearchOptionsTest, CustomPageStartsWithItsDefaults) {
  ASSERT_TRUE(custom_.Create(CSpyWareCustomSearchOptions::IDD, &host_));
  for (int id : {IDC_CUSTOM_DEEP, IDC_CUSTOM_ALL_DRIVES, IDC_CUSTOM_COOKIES, IDC_CUSTOM_MEMORY})
    EXPECT_EQ(custom_.IsDlgButtonChecked(id), static_cast<UINT>(BST_CHECKED)) << id;
  for (int id : {IDC_CUSTOM_FOLDER_EDIT, IDC_CUSTOM_BROWSE, IDC_CUSTOM_DRIVE_TREE})
    EXPECT_FALSE(IsWindowEnabled(custom_.GetDlgItem(id))) << id;
  // One tree item per drive, "X:\" and the volume label, if any.
  int drives = 0;
  // mask &= mask - 1 clears the lowest set bit, so the loop counts drives; a mask with only C and
  // D set takes two turns.
  for (DWORD mask = GetLogicalDrives(); mask; mask &= mask - 1) ++drives;
  EXPECT_EQ(custom_.DriveTree().GetCount(), drives);
  HTREEITEM first = custom_.DriveTree().GetRootItem();
  ASSERT_NE(first, nullptr);
  std::string text = custom_.DriveTree().GetItemText(first);
  // Characters 1 and 2 are ":\", as in "C:\" followed by any label.
  EXPECT_EQ(text.substr(1, 2), ":\\");
  EXPECT_TRUE(custom_.DriveTree().GetStyle() & TVS_CHECKBOXES);

  // The defaults build the Deep options.
  gui::BoxRecorder boxes;
  // BoxRecorder catches message boxes so none can block the test; the defaults must pass without
  // one and build the four Deep roots and the fixed drives.
  ASSERT_TRUE(custom_.ValidateAndBuildOptions());
  EXPECT_EQ(RootNames().size(), 4u);
  EXPECT_EQ(TheScanOptions().folders, FixedDrives());
  EXPECT_TRUE(boxes.boxes.empty());
}

void Choose(CSpyWareCustomSearchOptions& page, int area, int registry) {
  // Exactly one area radio is checked; passing 0 as registry leaves both registry radios
  // unchecked.
  for (int id : {IDC_CUSTOM_ALL_DRIVES, IDC_CUSTOM_FOLDER, IDC_CUSTOM_DRIVES})
    page.CheckDlgButton(id, id == area ? BST_CHECKED : BST_UNCHECKED);
  for (int id : {IDC_CUSTOM_DEEP, IDC_CUSTOM_FAST})
    page.CheckDlgButton(id, id == registry ? BST_CHECKED : BST_UNCHECKED);
  // CheckDlgButton sends no notification, so the click is sent by hand to make the page enable and
  // disable its controls as a real click would.
  page.SendMessage(WM_COMMAND, MAKEWPARAM(area, BN_CLICKED), reinterpret_cast<LPARAM>(page.GetDlgItem(area)));
}

TEST_F(SearchOptionsTest, CustomFolderChoices) {
  ASSERT_TRUE(custom_.Create(CSpyWareCustomSearchOptions::IDD, &host_));
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string existing = std::string(temp) + "qx_custom_folder";
  CreateDirectoryA(existing.c_str(), nullptr);
  std::string file = existing + "\\a.txt";
  HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(h);

  struct Case {
    std::string text;
    bool accepted;
  };
  // Accepted texts must become the only folder exactly as typed; each rejected one must show the
  // path message.
  const Case cases[] = {
      {existing, true},
      {"C:", true},            // a drive root, taken without a look
      {"Q:\\", true},          // even one that does not exist
      {existing + "\\", false},  // the trailing backslash finds nothing
      {"", false},
      {existing + "\\missing", false},
      {file, false},  // a file is not a folder
  };
  ASSERT_EQ(IsWindowEnabled(custom_.GetDlgItem(IDC_CUSTOM_FOLDER_EDIT)), FALSE);
  // With Fast chosen, every accepted case also builds the Express roots.
  Choose(custom_, IDC_CUSTOM_FOLDER, IDC_CUSTOM_FAST);
  EXPECT_TRUE(IsWindowEnabled(custom_.GetDlgItem(IDC_CUSTOM_FOLDER_EDIT)));
  EXPECT_TRUE(IsWindowEnabled(custom_.GetDlgItem(IDC_CUSTOM_BROWSE)));
  EXPECT_FALSE(IsWindowEnabled(custom_.GetDlgItem(IDC_CUSTOM_DRIVE_TREE)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh recorder for each case, so each rejection must show exactly one stop box.
    gui::BoxRecorder boxes;
    custom_.SetDlgItemText(IDC_CUSTOM_FOLDER_EDIT, c.text.c_str());
    EXPECT_EQ(custom_.ValidateAndBuildOptions(), c.accepted);
    if (c.accepted) {
      EXPECT_TRUE(boxes.boxes.empty());
      EXPECT_EQ(TheScanOptions().folders, std::vector<std::string>{c.text});
      EXPECT_EQ(RootNames(), OpeningExpressRoots());  // Fast Scan: the Express roots
    } else {
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].text, "Please, select a path where to perform scan");
      EXPECT_EQ(boxes.boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
    }
  }
  DeleteFileA(file.c_str());
  RemoveDirectoryA(existing.c_str());
}

TEST_F(SearchOptionsTest, CustomDriveChoices) {
  ASSERT_TRUE(custom_.Create(CSpyWareCustomSearchOptions::IDD, &host_));
  // Registry 0 leaves Deep and Fast both unchecked, which later gives no roots at all.
  Choose(custom_, IDC_CUSTOM_DRIVES, 0);
  EXPECT_TRUE(IsWindowEnabled(custom_.GetDlgItem(IDC_CUSTOM_DRIVE_TREE)));
  EXPECT_FALSE(IsWindowEnabled(custom_.GetDlgItem(IDC_CUSTOM_FOLDER_EDIT)));
  // With cookies off, the built options must carry scanCookies false.
  custom_.CheckDlgButton(IDC_CUSTOM_COOKIES, BST_UNCHECKED);
  {
    gui::BoxRecorder boxes;
    // No drive is checked yet, so validation refuses and shows one stop box.
    EXPECT_FALSE(custom_.ValidateAndBuildOptions());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Please, select at least one drive where to perform scan");
    EXPECT_EQ(boxes.boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
  }
  // Every drive of the tree counts, fixed or not, in tree order.
  CTreeCtrl& tree = custom_.DriveTree();
  std::vector<std::string> all;
  for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item)) {
    // Every tree item is checked, and its first two characters, such as "D:", are the folder
    // expected in that position.
    tree.SetCheck(item, TRUE);
    all.push_back(tree.GetItemText(item).substr(0, 2));
  }
  gui::BoxRecorder boxes;
  ASSERT_TRUE(custom_.ValidateAndBuildOptions());
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(TheScanOptions().folders, all);
  EXPECT_TRUE(RootNames().empty());  // neither registry choice
  EXPECT_FALSE(TheScanOptions().scanCookies);
  EXPECT_TRUE(TheScanOptions().scanMemory);
}

}  // namespace
