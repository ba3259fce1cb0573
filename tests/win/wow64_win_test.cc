// The 32-bit program on a 64-bit Windows (the test bed's 64-bit prefix):
// both registry views and both file systems are scanned, each key and file
// once under the name the system shows, and removal, quarantine and restore
// act in the view where each was found. On a 32-bit Windows the cases skip.
#include <windows.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/env.h"
#include "base/json.h"
#include "base/text.h"
#include "base/win/wow64.h"
#include "db/item_index.h"
#include "db/payload_writer.h"
#include "scan/option_builder.h"
#include "scan/scan_options.h"
#include "scan/scan_platform.h"
#include "db/path_variables.h"
#include "scan/process_source.h"
#include "scan/win/win_process_source.h"
#include "tests/win/remedy_test_util.h"
#include "tests/win/run_captured.h"
#include "tests/win/scan_json.h"

namespace {

using remedy_test::DeleteTree;
using remedy_test::WriteBytes;

constexpr REGSAM k64 = KEY_WOW64_64KEY;
constexpr REGSAM k32 = KEY_WOW64_32KEY;

bool CreateKeyIn(REGSAM view, const std::string& path) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

bool KeyThere(REGSAM view, const std::string& path) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool SetValueIn(REGSAM view, const std::string& path, const std::string& name, const std::string& data) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS | view, &key) != ERROR_SUCCESS) return false;
  bool ok = RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>(data.size() + 1)) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

bool ValueThere(REGSAM view, const std::string& path, const std::string& name) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
  bool there = RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return there;
}

void DeleteValueIn(REGSAM view, const std::string& path, const std::string& name) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS | view, &key) != ERROR_SUCCESS) return;
  RegDeleteValueA(key, name.c_str());
  RegCloseKey(key);
}

void DeleteKeyIn(REGSAM view, const std::string& path) {
  using DeleteKeyExFn = LONG(WINAPI*)(HKEY, LPCSTR, REGSAM, DWORD);
  auto delete_key_ex = reinterpret_cast<DeleteKeyExFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("advapi32.dll"), "RegDeleteKeyExA")));
  if (delete_key_ex != nullptr) delete_key_ex(HKEY_LOCAL_MACHINE, path.c_str(), view, 0);
}

// Files as they are, System32 the real one.
bool FileThere(const std::string& path) {
  FileRedirectionOff off;
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string FolderOf(const char* variable) {
  char buffer[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableA(variable, buffer, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::string(buffer, n) : std::string();
}

const char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Express on a 64-bit Windows: each start-up key that the views keep apart
// is walked in both, the 32-bit one under its Wow6432Node name right after
// its twin; keys the views share (the user's Run) come once; both program
// files folders are walked.
TEST(Wow64Options, ExpressTakesBothViewsAndBothProgramFiles) {
  if (!RunsOnWow64()) GTEST_SKIP() << "not a 64-bit Windows";
  std::unique_ptr<PathVariableTable> table = std::make_unique<PathVariableTable>();
  std::unique_ptr<ScanPlatform> platform = NewPlatformScanPlatform(*table);
  ScanOptions options;
  BuildExpressOptions(platform.get(), &options);
  std::vector<std::string> roots;
  for (const ScanRegistryRoot& root : options.registryRoots) roots.push_back(root.displayName);
  auto at = [&](const std::string& name) {
    for (size_t i = 0; i < roots.size(); ++i)
      if (EqualsNoCase(roots[i], name)) return static_cast<int>(i);
    return -1;
  };
  struct {
    const char* name;
    const char* twin;  // "" where the views share the key
  } cases[] = {
      {"HKEY_CLASSES_ROOT\\clsid", "HKEY_CLASSES_ROOT\\Wow6432Node\\clsid"},
      {"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
       "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run"},
      {"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", ""},
  };
  std::string all;
  for (const std::string& r : roots) all += r + "\n";
  for (const auto& c : cases) {
    const int own = at(c.name);
    ASSERT_GE(own, 0) << c.name << "\n" << all;
    if (*c.twin) {
      EXPECT_EQ(at(c.twin), own + 1) << all;
    } else {
      const bool twin_follows = own + 1 < static_cast<int>(roots.size()) &&
                                roots[own + 1].find("Wow6432Node") != std::string::npos;
      EXPECT_FALSE(twin_follows) << all;
    }
  }
  const std::string pf64 = FolderOf("ProgramW6432"), pf32 = FolderOf("ProgramFiles(x86)");
  ASSERT_FALSE(pf64.empty() || pf32.empty());
  auto has = [&](const std::string& folder) {
    return std::any_of(options.folders.begin(), options.folders.end(),
                       [&](const std::string& f) { return EqualsNoCase(f, folder); });
  };
  EXPECT_TRUE(has(pf64) && has(pf32));
  options.Clear();
}

// A 64-bit process, whose modules this 32-bit program cannot read, is named
// by its image's real path (System32, not SysWOW64), so the scan can look
// it up and read it.
TEST(Wow64Processes, A64BitProcessIsNamedByItsRealImage) {
  if (!RunsOnWow64()) GTEST_SKIP() << "not a 64-bit Windows";
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  const std::string image = std::string(windows) + "\\system32\\cmd.exe";
  // The 64-bit command interpreter, waiting on a pipe the test holds.
  SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
  HANDLE read_end, write_end;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, &sa, 0));
  SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = read_end;
  si.hStdOutput = si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi = {};
  std::string line = "\"" + image + "\" /q /k";
  BOOL started;
  {
    FileRedirectionOff off;  // the real System32's program
    started = CreateProcessA(image.c_str(), &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                             &si, &pi);
  }
  CloseHandle(read_end);
  ASSERT_TRUE(started);

  std::unique_ptr<ProcessSource> source = NewWinProcessSource();
  std::vector<ProcessEntry> processes;
  ASSERT_TRUE(source->Snapshot(&processes));
  CloseHandle(write_end);
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);

  auto it = std::find_if(processes.begin(), processes.end(),
                         [&](const ProcessEntry& p) { return p.id == pi.dwProcessId; });
  ASSERT_NE(it, processes.end());
  EXPECT_TRUE(it->opened);
  EXPECT_TRUE(EqualsNoCase(it->fullPath, image)) << it->fullPath;
}

// quellix-scan.exe run from a program folder of the test's own on pests
// planted in both views of the registry and in both system and program
// files folders.
class Wow64ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!RunsOnWow64()) GTEST_SKIP() << "not a 64-bit Windows";
    id_ = std::to_string(GetCurrentProcessId());
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    root_ = std::string(temp) + "qxwow64" + id_;
    DeleteTree(root_);
    CreateDirectoryA(root_.c_str(), nullptr);
    program_ = root_ + "\\prog\\";
    for (const std::string& folder : {program_, program_ + "Log", program_ + "Log\\Remove", program_ + "Quarantine"})
      CreateDirectoryA(folder.c_str(), nullptr);
    const std::string bin = Env::Default()->ProgramFolder();
    for (const char* name : {"quellix-scan.exe", "compress.dll", "enc_dec.dll"})
      ASSERT_TRUE(CopyFileA((bin + name).c_str(), (program_ + name).c_str(), FALSE)) << name;

    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    windows_ = windows;
    system64_ = windows_ + "\\system32";
    system32_ = Wow64SystemFolder();
    pf64_ = FolderOf("ProgramW6432");
    pf32_ = FolderOf("ProgramFiles(x86)");
    ASSERT_FALSE(system32_.empty() || pf64_.empty() || pf32_.empty());

    pest_key_ = "Software\\QxPest" + id_;
    keep_key_ = "Software\\QxKeep" + id_;
    run64_ = "QxRun64_" + id_;
    run32_ = "QxRun32_" + id_;
    // The same key name in both views: the one in the 64-bit view is the
    // pest, its 32-bit twin (Software\Wow6432Node\QxPest...) a pest of its
    // own; QxKeep is a pest only in the 64-bit view.
    ASSERT_TRUE(CreateKeyIn(k64, pest_key_) && CreateKeyIn(k32, pest_key_));
    ASSERT_TRUE(CreateKeyIn(k64, keep_key_) && CreateKeyIn(k32, keep_key_));
    ASSERT_TRUE(SetValueIn(k64, kRun, run64_, "pest64.exe") && SetValueIn(k32, kRun, run32_, "pest32.exe"));
    files_ = {system64_ + "\\qxpest64_" + id_ + ".exe", system32_ + "\\qxpest32_" + id_ + ".exe",
              pf64_ + "\\QxPestDir64_" + id_ + "\\a.txt", pf32_ + "\\QxPestDir32_" + id_ + "\\b.txt"};
    FileRedirectionOff off;
    CreateDirectoryA((pf64_ + "\\QxPestDir64_" + id_).c_str(), nullptr);
    CreateDirectoryA((pf32_ + "\\QxPestDir32_" + id_).c_str(), nullptr);
    for (const std::string& file : files_) WriteBytes(file, "pest");
  }

  void TearDown() override {
    if (id_.empty()) return;
    for (REGSAM view : {k64, k32}) {
      DeleteKeyIn(view, pest_key_);
      DeleteKeyIn(view, keep_key_);
    }
    DeleteValueIn(k64, kRun, run64_);
    DeleteValueIn(k32, kRun, run32_);
    FileRedirectionOff off;
    for (const std::string& file : files_) DeleteFileA(file.c_str());
    DeleteTree(pf64_ + "\\QxPestDir64_" + id_);
    DeleteTree(pf32_ + "\\QxPestDir32_" + id_);
    DeleteTree(root_);
  }

  // The pests by the names the database stores: the system and program
  // files folders through their variables, the keys and values by name.
  // Folders are no items of a quarantine: without them for one.
  void Database(bool with_folders) {
    with_folders_ = with_folders;
    Payload payload;
    ThreatRecord pest;
    pest.name = "Pest";
    payload.threats.push_back(pest);
    auto item = [&](PayloadSection section, const std::string& path) {
      payload.sections[section].items.push_back({Crc32(std::string(LastComponent(UpperCase(path)))), 0, "", path});
    };
    item(kSectionB, "%SysDir%\\qxpest64_" + id_ + ".exe");
    item(kSectionB, "%SysDir%\\qxpest32_" + id_ + ".exe");
    if (with_folders) {
      item(kSectionC, "%ProgramFilesDir%\\QxPestDir64_" + id_);
      item(kSectionC, "%ProgramFilesDir%\\QxPestDir32_" + id_);
    }
    item(kSectionE, "QxPest" + id_);
    item(kSectionE, "HKEY_LOCAL_MACHINE\\SOFTWARE\\QxKeep" + id_);
    item(kSectionE, run64_);
    item(kSectionE, run32_);
    std::string image, error;
    ASSERT_TRUE(EncodeDatabaseImage(WritePayload(payload), &image, &error)) << error;
    ASSERT_TRUE(Env::Default()->WriteFileAtomically(program_ + "vizuz.dat", image));
  }

  std::string Command(const std::string& rest) const {
    return "\"" + program_ + "quellix-scan.exe\" --registry HKEY_LOCAL_MACHINE\\Software --folder \"" + windows_ +
           "\" --folder \"" + pf64_ + "\" --folder \"" + pf32_ + "\" --json " + rest;
  }

  using Finding = ScanFinding;
  static std::vector<Finding> Findings(const std::string& json) { return ScanFindings(json); }

  // What the scan must report, each exactly once, in the system's names.
  std::vector<std::pair<std::string, std::string>> Expected() const {
    const std::string hklm = "HKEY_LOCAL_MACHINE\\SOFTWARE\\";
    const std::string run = "MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN\\";
    std::vector<std::pair<std::string, std::string>> expected = {
        {"Registry Key", hklm + "QXPEST" + id_},
        {"Registry Key", hklm + "WOW6432NODE\\QXPEST" + id_},
        {"Registry Key", hklm + "QXKEEP" + id_},
        {"Registry Value", hklm + run + run64_},
        {"Registry Value", hklm + "WOW6432NODE\\" + run + run32_},
        {"File", files_[0]},
        {"File", files_[1]},
    };
    if (with_folders_) {
      expected.push_back({"Folder", pf64_ + "\\QxPestDir64_" + id_});
      expected.push_back({"Folder", pf32_ + "\\QxPestDir32_" + id_});
    }
    return expected;
  }

  void ExpectEachOnce(const std::vector<Finding>& found, const std::string& out) const {
    for (const auto& [type, path] : Expected()) {
      const auto n = std::count_if(found.begin(), found.end(), [&](const Finding& f) {
        return f.type == type && EqualsNoCase(f.path, path);
      });
      EXPECT_EQ(n, 1) << type << " " << path << "\n" << out;
    }
    EXPECT_EQ(found.size(), Expected().size()) << out;
  }

  // Windows stays whole: both system folders, both views' software keys.
  void ExpectWindowsWhole() const {
    EXPECT_TRUE(FileThere(system64_ + "\\kernel32.dll") && FileThere(system32_ + "\\kernel32.dll"));
    EXPECT_TRUE(KeyThere(k64, "Software\\Microsoft\\Windows\\CurrentVersion") &&
                KeyThere(k32, "Software\\Microsoft\\Windows\\CurrentVersion"));
    EXPECT_TRUE(KeyThere(k64, kRun) && KeyThere(k32, kRun));
  }

  std::string id_, root_, program_, windows_, system64_, system32_, pf64_, pf32_;
  std::string pest_key_, keep_key_, run64_, run32_;
  std::vector<std::string> files_;  // the two system folders' pests, then a file in each pest folder
  bool with_folders_ = true;
};

// Remove takes every pest in its own view and folder, once, and nothing of
// the other view: the 32-bit twin of a 64-bit pest key stays.
TEST_F(Wow64ScanTest, RemoveTakesEachPestOnceInItsOwnView) {
  Database(true);
  std::string out, err;
  ASSERT_EQ(RunCaptured(Command("--remove"), &out, &err), 4) << err << out;
  std::vector<Finding> found = Findings(out);
  ExpectEachOnce(found, out);
  for (const Finding& f : found) EXPECT_EQ(f.outcome, "removed") << f.type << " " << f.path << "\n" << err;

  EXPECT_FALSE(KeyThere(k64, pest_key_) || KeyThere(k32, pest_key_));
  EXPECT_FALSE(KeyThere(k64, keep_key_));
  EXPECT_TRUE(KeyThere(k32, keep_key_)) << "the 32-bit view's key is no pest";
  EXPECT_FALSE(ValueThere(k64, kRun, run64_) || ValueThere(k32, kRun, run32_));
  for (const std::string& file : files_) EXPECT_FALSE(FileThere(file)) << file;
  ExpectWindowsWhole();
  EXPECT_EQ(RunCaptured(Command(""), &out, &err), 0) << out;
}

// Quarantine and restore: each item goes from its own view and folder and
// comes back there.
TEST_F(Wow64ScanTest, QuarantineAndRestoreKeepEachView) {
  Database(false);
  std::string out, err;
  ASSERT_EQ(RunCaptured(Command("--quarantine"), &out, &err), 4) << err << out;
  std::vector<Finding> found = Findings(out);
  ExpectEachOnce(found, out);
  for (const Finding& f : found) EXPECT_EQ(f.outcome, "quarantined") << f.type << " " << f.path << "\n" << err;
  EXPECT_FALSE(KeyThere(k64, pest_key_) || KeyThere(k32, pest_key_) || KeyThere(k64, keep_key_));
  EXPECT_TRUE(KeyThere(k32, keep_key_));
  EXPECT_FALSE(ValueThere(k64, kRun, run64_) || ValueThere(k32, kRun, run32_));
  EXPECT_FALSE(FileThere(files_[0]) || FileThere(files_[1]));

  ASSERT_EQ(RunCaptured("\"" + program_ + "quellix-scan.exe\" --restore all", &out, &err), 0) << err << out;
  EXPECT_TRUE(KeyThere(k64, pest_key_) && KeyThere(k32, pest_key_) && KeyThere(k64, keep_key_));
  EXPECT_TRUE(ValueThere(k64, kRun, run64_) && ValueThere(k32, kRun, run32_));
  EXPECT_FALSE(ValueThere(k64, kRun, run32_) || ValueThere(k32, kRun, run64_));
  EXPECT_TRUE(FileThere(files_[0]) && FileThere(files_[1]));
  ExpectWindowsWhole();
}

}  // namespace
