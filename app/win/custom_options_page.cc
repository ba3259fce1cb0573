/*
 * The custom scan page. It fills a check-box tree with the logical drives, offers a folder edit
 * box with a browse dialog, and enables only the controls of the chosen area radio. On Next,
 * ValidateAndBuildOptions rebuilds the process-wide scan options from the check boxes and the area
 * choice, after retiring any scan that reads them. It refuses, with a message, a folder that fails
 * IsScanFolder or a drive choice with no drive checked.
 */
#include "app/win/custom_options_page.h"

#include <shlobj.h>

#include "app/win/method_selection_page.h"
#include "app/win/option_pages.h"
#include "app/win/process_objects.h"
#include "fw/win/com_init.h"
#include "fw/win/message_box.h"
#include "fw/win/module.h"
#include "res/resource.h"
#include "scan/option_builder.h"
#include "scan/scan_lifetime.h"
#include "scan/scan_options.h"

CSpyWareCustomSearchOptions::CSpyWareCustomSearchOptions(CWnd* parent) : CPageDialog(IDD, parent) {}

CSpyWareCustomSearchOptions::~CSpyWareCustomSearchOptions() = default;

void CSpyWareCustomSearchOptions::DoDataExchange(CDataExchange* dx) {
  CPageDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_CUSTOM_DRIVE_TREE, m_tree);
  DDX_Control(dx, IDC_CUSTOM_FOLDER_EDIT, m_folder);
}

BOOL CSpyWareCustomSearchOptions::OnInitDialog() {
  CPageDialog::OnInitDialog();
  // Check boxes in a tree are turned on after its creation.
  m_tree.ModifyStyle(TVS_CHECKBOXES, 0);
  m_tree.ModifyStyle(0, TVS_CHECKBOXES);
  FillDriveTree();
  CheckDlgButton(IDC_CUSTOM_DEEP, BST_CHECKED);
  CheckDlgButton(IDC_CUSTOM_ALL_DRIVES, BST_CHECKED);
  CheckDlgButton(IDC_CUSTOM_COOKIES, BST_CHECKED);
  CheckDlgButton(IDC_CUSTOM_MEMORY, BST_CHECKED);
  // Matches the enabled controls to the initially checked all-drives radio.
  OnAreaChoice(IDC_CUSTOM_ALL_DRIVES);
  CFont& bold = OptionBoldFont();
  // The bold font is empty until the method page has made it, and then the radios keep the page's
  // font.
  if (bold.GetSafeHandle()) {
    for (int id : {IDC_CUSTOM_ALL_DRIVES, IDC_CUSTOM_FOLDER, IDC_CUSTOM_DRIVES})
      ::SendMessageA(GetDlgItem(id), WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(bold)), TRUE);
  }
  return TRUE;
}

void CSpyWareCustomSearchOptions::FillDriveTree() {
  // The labels and icons of empty removable drives fail quietly under the
  // error mode set at start-up.
  SHFILEINFOA info = {};
  // The returned value is the shared system image list, queried with a drive root.
  HIMAGELIST system = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  // The system image list is shared: the tree must not destroy it.
  if (system) m_tree.SetImageList(system, TVSIL_NORMAL);
  m_tree.DeleteAllItems();
  DWORD drives = GetLogicalDrives();
  // Each set bit stands for drive 'A' + bit, so bit 2 gives "C:\".
  for (int bit = 0; bit < 32; ++bit) {
    if (!(drives & (1u << bit))) continue;
    char root[4] = {static_cast<char>('A' + bit), ':', '\\', 0};
    std::string text = root;
    char label[256] = "";
    if (GetVolumeInformationA(root, label, 255, nullptr, nullptr, nullptr, nullptr, 0) && label[0])
      text += std::string(" [") + label + "]";
    SHFILEINFOA icon = {};
    // Index 0 is used when the icon lookup fails.
    int image = SHGetFileInfoA(root, 0, &icon, sizeof icon, SHGFI_SYSICONINDEX | SHGFI_SMALLICON) ? icon.iIcon : 0;
    m_tree.InsertItem(text.c_str(), image, image);
  }
}

// Clicking the folder radio enables the edit box and Browse and disables the tree; all drives
// disables all three.
void CSpyWareCustomSearchOptions::OnAreaChoice(int id) {
  ::EnableWindow(GetDlgItem(IDC_CUSTOM_FOLDER_EDIT), id == IDC_CUSTOM_FOLDER);
  ::EnableWindow(GetDlgItem(IDC_CUSTOM_BROWSE), id == IDC_CUSTOM_FOLDER);
  ::EnableWindow(GetDlgItem(IDC_CUSTOM_DRIVE_TREE), id == IDC_CUSTOM_DRIVES);
}

void CSpyWareCustomSearchOptions::OnBrowse() {
  BROWSEINFOA browse = {};
  // The owner is the wizard frame when there is one.
  browse.hwndOwner = GetParent() ? GetParent() : m_hWnd;
  std::string title = AfxLoadString(IDS_BROWSE_FOLDER_TITLE);
  browse.lpszTitle = title.c_str();
  browse.ulFlags = 0x241;  // file-system folders, new dialog style, no new-folder button
  CComInitializer com;      // the new dialog style needs COM on this thread
  // The dialog reopens after a choice with no file-system path, such as a virtual folder, until a
  // real folder is picked or the user cancels.
  for (;;) {
    LPITEMIDLIST item = SHBrowseForFolderA(&browse);
    if (!item) return;  // cancelled: the edit box stays as it was
    char path[MAX_PATH] = "";
    BOOL has_path = SHGetPathFromIDListA(item, path);
    CoTaskMemFree(item);
    if (has_path && path[0]) {
      m_folder.SetWindowText(path);
      return;
    }
    QxMessageBox(m_hWnd, AfxLoadString(IDS_SELECT_FOLDER).c_str(), nullptr, MB_OK);
  }
}

BOOL CSpyWareCustomSearchOptions::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_CUSTOM_ALL_DRIVES:
      case IDC_CUSTOM_FOLDER:
      case IDC_CUSTOM_DRIVES:
        OnAreaChoice(LOWORD(wParam));
        return TRUE;
      case IDC_CUSTOM_BROWSE:
        OnBrowse();
        return TRUE;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

bool CSpyWareCustomSearchOptions::IsScanFolder(const std::string& text) {
  if (text.empty()) return false;
  // "C:\" passes on its length alone; longer text must name an existing directory.
  if (text.size() <= 3) return true;  // a drive root, taken without a look
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(text.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CSpyWareCustomSearchOptions::ValidateAndBuildOptions() {
  ScanPlatform* platform = OptionPlatform();
  ScanOptions& options = TheScanOptions();
  // Clearing comes after retiring, so no scan sees options half-built.
  TheScanLifetime().Retire();  // no scan thread reads the options from here on
  options.Clear();
  // With neither deep nor fast checked, no roots are added.
  if (IsDlgButtonChecked(IDC_CUSTOM_DEEP) == BST_CHECKED) {
    AddDeepRoots(platform, &options);
  } else if (IsDlgButtonChecked(IDC_CUSTOM_FAST) == BST_CHECKED) {
    AddExpressRoots(platform, &options);
  }
  options.scanCookies = IsDlgButtonChecked(IDC_CUSTOM_COOKIES) == BST_CHECKED;
  options.scanMemory = IsDlgButtonChecked(IDC_CUSTOM_MEMORY) == BST_CHECKED;

  if (IsDlgButtonChecked(IDC_CUSTOM_ALL_DRIVES) == BST_CHECKED) {
    AddFixedDrives(platform, &options);
  } else if (IsDlgButtonChecked(IDC_CUSTOM_FOLDER) == BST_CHECKED) {
    std::string folder = m_folder.GetWindowText();
    if (!IsScanFolder(folder)) {
      AfxMessageBox(IDS_SELECT_PATH, MB_ICONSTOP);
      // On refusal, the options stay cleared apart from roots and the cookie and memory flags.
      return false;
    }
    options.folders.push_back(folder);
  } else if (IsDlgButtonChecked(IDC_CUSTOM_DRIVES) == BST_CHECKED) {
    for (HTREEITEM item = m_tree.GetRootItem(); item; item = m_tree.GetNextSiblingItem(item)) {
      if (m_tree.GetCheck(item)) options.folders.push_back(m_tree.GetItemText(item).substr(0, 2));
    }
    // Only the drive choice can leave the list empty, because the other choices add a folder or
    // fixed drives.
    if (options.folders.empty()) {
      AfxMessageBox(IDS_SELECT_DRIVE, MB_ICONSTOP);
      return false;
    }
  }
  return true;
}
