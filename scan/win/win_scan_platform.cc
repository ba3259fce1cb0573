// The Windows scan platform: the registry, FindFirstFileA, the Toolhelp
// snapshot with psapi.dll, the shell's special folders and GetVersionExA.
#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include "base/win/wow64.h"
#include "scan/directory_source.h"
#include "db/path_variables.h"
#include "scan/process_source.h"
#include "scan/scan_platform.h"
#include "scan/win/win_process_source.h"
#include "scan/win/win_registry_source.h"

namespace {

int PlatformId() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExA(&info)) return 0;
  return static_cast<int>(info.dwPlatformId);
}

class WinDirectorySource : public DirectorySource {
 public:
  bool List(const std::string& folder, std::vector<DirEntry>* entries) override {
    entries->clear();
    FileRedirectionOff redirection_off;  // System32 and SysWOW64 each as they are
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(JoinPath(folder, "*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    do {
      DirEntry entry;
      entry.name = data.cFileName;
      entry.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      entry.link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      entry.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      entries->push_back(std::move(entry));
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return true;
  }

  bool FileSize(const std::string& path, uint64_t* size) override {
    *size = 0;
    FileRedirectionOff redirection_off;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    *size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
  }
};

// psapi.dll is loaded by name when the source is built; without it the
// executable paths of the NT family are unknown.
class WinProcessSource : public ProcessSource {
 public:
  WinProcessSource() {
    psapi_ = LoadLibraryA("psapi.dll");
    if (psapi_ != nullptr)
      module_file_name_ = reinterpret_cast<ModuleFileNameFn>(
          reinterpret_cast<void*>(GetProcAddress(psapi_, "GetModuleFileNameExA")));
    // A 32-bit program cannot read a 64-bit process's modules; the system
    // names its image where it has the call (Vista and later).
    full_image_name_ = reinterpret_cast<FullImageNameFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "QueryFullProcessImageNameA")));
  }
  ~WinProcessSource() override {
    if (psapi_ != nullptr) FreeLibrary(psapi_);
  }

  int Family() override { return PlatformId(); }

  bool Snapshot(std::vector<ProcessEntry>* processes) override {
    processes->clear();
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    bool nt = Family() == kPlatformNt;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
      ProcessEntry process;
      process.id = entry.th32ProcessID;
      process.exeFile = entry.szExeFile;
      HANDLE handle = OpenProcess(0x1F0FFF /* PROCESS_ALL_ACCESS */, FALSE, entry.th32ProcessID);
      if (handle != nullptr) {
        process.opened = true;
        if (!nt) {
          process.fullPath = process.exeFile;
        } else {
          process.fullPath = ImagePath(handle);
        }
        CloseHandle(handle);
      }
      processes->push_back(std::move(process));
      entry.dwSize = sizeof(entry);
    }
    CloseHandle(snapshot);
    return true;
  }

 private:
  using ModuleFileNameFn = DWORD(WINAPI*)(HANDLE, HMODULE, LPSTR, DWORD);
  using FullImageNameFn = BOOL(WINAPI*)(HANDLE, DWORD, LPSTR, PDWORD);

  // The main module's path from psapi, or else (a 64-bit process seen from
  // this 32-bit one) the image's path as the system names it.
  std::string ImagePath(HANDLE process) {
    char path[MAX_PATH] = {};
    if (module_file_name_ != nullptr && module_file_name_(process, nullptr, path, MAX_PATH) > 0) return path;
    DWORD size = MAX_PATH;
    if (full_image_name_ != nullptr && full_image_name_(process, 0, path, &size)) return std::string(path, size);
    return std::string();
  }

  HMODULE psapi_ = nullptr;
  ModuleFileNameFn module_file_name_ = nullptr;
  FullImageNameFn full_image_name_ = nullptr;
};

class WinScanPlatform : public ScanPlatform {
 public:
  RegistrySource* Registry() override { return &registry_; }
  DirectorySource* Directories() override { return &directories_; }
  ProcessSource* Processes() override { return &processes_; }

  bool WindowsFolder(std::string* folder) override {
    char buffer[1024];
    UINT n = GetWindowsDirectoryA(buffer, sizeof(buffer));
    if (n == 0 || n >= sizeof(buffer)) return false;
    folder->assign(buffer, n);
    return true;
  }

  bool SpecialFolder(int csidl, std::string* folder) override {
    // shell32 (and the user32 it brings) is loaded on the first question: a
    // scan of given folders never asks, and starts without them.
    using SpecialFolderPathFn = BOOL(WINAPI*)(HWND, LPSTR, int, BOOL);
    static const SpecialFolderPathFn special_folder_path = [] {
      HMODULE shell32 = LoadLibraryA("shell32.dll");
      return shell32 ? reinterpret_cast<SpecialFolderPathFn>(
                           reinterpret_cast<void*>(GetProcAddress(shell32, "SHGetSpecialFolderPathA")))
                     : nullptr;
    }();
    char buffer[MAX_PATH] = {};
    if (special_folder_path == nullptr || !special_folder_path(nullptr, buffer, csidl, FALSE)) return false;
    *folder = buffer;
    return true;
  }

  bool SpecialFolderOtherView(int csidl, std::string* folder) override {
    if (csidl != kCsidlProgramFiles) return false;
    *folder = NewPlatformFolderSource()->OtherViewFolder(kSlotProgramFiles);
    return !folder->empty();
  }

  uint32_t LogicalDrives() override { return GetLogicalDrives(); }

  int DriveType(char letter) override {
    char root[] = {letter, ':', '\\', 0};
    return static_cast<int>(GetDriveTypeA(root));
  }

  int Family() override { return PlatformId(); }

 private:
  WinRegistrySource registry_;
  WinDirectorySource directories_;
  WinProcessSource processes_;
};

}  // namespace

std::unique_ptr<ProcessSource> NewWinProcessSource() { return std::make_unique<WinProcessSource>(); }

std::unique_ptr<ScanPlatform> NewPlatformScanPlatform(const PathVariableTable&) {
  return std::make_unique<WinScanPlatform>();
}
