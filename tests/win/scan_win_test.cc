// The scan engine on Wine's own registry, files and processes, and
// quellix-scan.exe end to end. Each case plants what it needs under its own
// registry key and temporary folder and removes it afterwards.
#include <windows.h>
#include <shlobj.h>
#include <psapi.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/env.h"
#include "base/json.h"
#include "base/text.h"
#include "db/item_index.h"
#include "db/item_kind.h"
#include "db/payload_writer.h"
#include "db/threat_database.h"
#include "scan/md5.h"
#include "scan/option_builder.h"
#include "scan/scan_driver.h"
#include "scan/scan_options.h"
#include "scan/scan_platform.h"
#include "tests/win/run_captured.h"
#include "vault/ignore_list.h"

namespace {

using Strings = std::vector<std::string>;

std::string ProgramFolder() { return Env::Default()->ProgramFolder(); }

// A payload under construction; record numbers count from 0.
class DbBuilder {
 public:
  int Threat(const std::string& name, int confirm = 0) {
    ThreatRecord t;
    t.name = name;
    t.confirm = confirm;
    payload_.threats.push_back(t);
    return static_cast<int>(payload_.threats.size()) - 1;
  }
  void Item(PayloadSection section, const std::string& path, int record) {
    uint32_t hash = section == kSectionD ? Crc32(UpperCase(path))
                                         : Crc32(LastComponent(UpperCase(path)));
    payload_.sections[section].items.push_back({hash, static_cast<uint32_t>(record), "", path});
  }
  void Checksum(const std::string& md5, int record) {
    payload_.sections[kSectionB].checksums.push_back({md5, static_cast<uint32_t>(record)});
  }
  std::string Bytes() const { return WritePayload(payload_); }

 private:
  Payload payload_;
};

std::string Describe(const FoundItem& f) {
  return std::to_string(f.kind) + " " + (f.threat ? f.threat->name : "?") + " " + f.path;
}

// A text of the system's ANSI code page as UTF-8, by Windows' own tables.
std::string SystemUtf8(const std::string& text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
  int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(m), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, &out[0], m, nullptr, nullptr);
  return out;
}

class ScanWinTest : public ::testing::Test {
 protected:
  ScanWinTest() {
    std::string id = std::to_string(GetCurrentProcessId());
    key_ = "Software\\QuellixScanTest" + id;
    root_ = "HKEY_CURRENT_USER\\" + key_;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    work_ = std::string(temp) + "qxscanwin" + id;
    CreateDirectoryA(work_.c_str(), nullptr);
  }
  ~ScanWinTest() override {
    SHDeleteKeyA(HKEY_CURRENT_USER, key_.c_str());
    Remove(work_);
    options_.Clear();
  }

  static void Remove(const std::string& folder) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        std::string path = folder + "\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          Remove(path);
        } else {
          DeleteFileA(path.c_str());
        }
      } while (FindNextFileA(find, &data));
      FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
  }

  // Creates key_\sub and sets the named values (empty name: the default).
  void Key(const std::string& sub, const Strings& values = {}) {
    HKEY key;
    std::string path = sub.empty() ? key_ : key_ + "\\" + sub;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS)
        << path;
    for (const std::string& name : values)
      RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
    RegCloseKey(key);
  }

  void File(const std::string& relative, const std::string& content) {
    HANDLE file = CreateFileA((work_ + "\\" + relative).c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << relative;
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
  }

  void Load(const DbBuilder& builder) {
    ASSERT_EQ(db_.LoadPayload(builder.Bytes()), 1) << db_.LastError();
  }

  void Scan() {
    ScanSetup setup;
    setup.database = &db_;
    setup.ignoreList = &ignore_;
    setup.options = &options_;
    setup.platform = platform_.get();
    setup.env = Env::Default();
    setup.found = &found_;
    setup.pauses = false;
    ScanDriver driver(setup);
    driver.Run();
    driver.CopyStatus(&status_);
  }

  // The findings whose path holds the text (the test's own among the
  // system's).
  Strings FindingsWith(const std::string& text) const {
    Strings out;
    for (const FoundItem& f : found_) {
      if (UpperCase(f.path).find(UpperCase(text)) != std::string::npos) out.push_back(Describe(f));
    }
    return out;
  }

  std::string key_, root_, work_;
  CThreatDatabase db_;
  std::unique_ptr<ScanPlatform> platform_ = NewPlatformScanPlatform(db_.PathVariables());
  CIgnoreList ignore_;
  ScanOptions options_;
  FoundList found_;
  ScanStatus status_;
};

// The test bed's C:\qxlinks\tree holds sub\ and back, a Unix link to tree
// itself that Wine lists as a reparse point: the walk reports the link as a
// folder but never goes into it, and walks a link named as its root.
TEST_F(ScanWinTest, FolderWalkDoesNotFollowLinks) {
  const std::string tree = "C:\\qxlinks\\tree";
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((tree + "\\back").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) GTEST_SKIP() << "the test bed made no link loop at " << tree;
  FindClose(find);
  ASSERT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);

  DbBuilder b;
  int t = b.Threat("Loop");
  b.Item(kSectionC, "back", t);
  b.Item(kSectionC, "sub", t);
  Load(b);
  struct {
    const char* why;
    std::string root;
  } cases[] = {{"the tree", tree}, {"its link as the root", tree + "\\back"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    options_.Clear();
    options_.folders = {c.root};
    found_.clear();
    Scan();
    EXPECT_EQ(FindingsWith("qxlinks"), (Strings{"5 Loop " + c.root + "\\back", "5 Loop " + c.root + "\\sub"}));
    EXPECT_EQ(status_.foldersProcessed, 2);
  }
}

// The test bed's user folders are the prefix's own, not links to the home
// folder of the machine it runs on, which a scan would otherwise walk.
TEST(ScanWinPrefix, UserFoldersAreNotLinks) {
  const struct {
    int csidl;
    const char* name;
  } folders[] = {{0x05, "Documents"}, {0x10, "Desktop"}, {0x0D, "Music"}, {0x27, "Pictures"}, {0x0E, "Videos"}};
  for (const auto& f : folders) {
    char path[MAX_PATH] = "";
    if (!SHGetSpecialFolderPathA(nullptr, path, f.csidl, FALSE)) continue;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) continue;
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << f.name << ": " << path;
  }
}

TEST_F(ScanWinTest, RegistryWalkOnTheRealRegistry) {
  DbBuilder b;
  int t = b.Threat("T");
  b.Item(kSectionE, "Alpha\\Tracker", t);
  b.Item(kSectionE, "Deeper\\Payload", t);
  b.Item(kSectionE, "Hidden", t);
  b.Item(kSectionE, "Long\\Aaa", t);
  b.Item(kSectionE, "Long\\Zed", t);
  b.Item(kSectionE, "Values\\First", t);
  b.Item(kSectionE, "Values\\Zulu", t);
  b.Item(kSectionE, "Alpha\\", t);  // would match the default value if it were looked up
  Load(b);
  Key("Alpha", {"", "Tracker"});
  Key("Alpha\\Deep\\Deeper", {"Payload"});
  Key("Classes\\Hidden");
  Key("classesOLD\\Hidden");
  Key("Long\\Aaa");
  Key("Long\\Zed");
  // A value name that does not fit the 255-character buffer ends the
  // enumeration of the key's values. (Wine, like Windows, refuses key names
  // of 255 characters, so the same rule for sub-keys is tested in memory.)
  Key("Values", {"First", std::string(300, 'V'), "Zulu"});  // enumerated by name
  ASSERT_TRUE(AddRegistryRoot(platform_.get(), root_, &options_));

  Scan();

  std::string upper = UpperCase(root_);
  EXPECT_EQ(FindingsWith(upper), (Strings{
      "2 T " + upper + "\\ALPHA\\DEEP\\DEEPER\\Payload",
      "2 T " + upper + "\\ALPHA\\Tracker",
      "3 T " + upper + "\\CLASSESOLD\\HIDDEN",
      "3 T " + upper + "\\LONG\\AAA",
      "3 T " + upper + "\\LONG\\ZED",
      "2 T " + upper + "\\VALUES\\First",
  }));
  // The root, Alpha, Deep, Deeper, Payload, Alpha's default value and
  // Tracker, classesOLD, its Hidden, Long, Aaa, Zed, Values, First. Classes
  // is neither entered nor counted.
  EXPECT_EQ(status_.keysProcessed, 14);
  EXPECT_EQ(status_.totalScanned, 14);
}

TEST_F(ScanWinTest, CookiesInAFolderNamedByTheRegistry) {
  const char kSpecial[] =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Cache\\Special "
      "Paths\\Cookies";
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSpecial, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  // Keep what was there, to put it back.
  char old[1024];
  DWORD old_size = sizeof(old);
  bool had_old =
      RegQueryValueExA(key, "Directory", nullptr, nullptr, reinterpret_cast<BYTE*>(old),
                       &old_size) == ERROR_SUCCESS;
  std::string folder = work_ + "\\cookies";
  CreateDirectoryA(folder.c_str(), nullptr);
  RegSetValueExA(key, "Directory", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                 static_cast<DWORD>(folder.size() + 1));
  File("cookies\\user@evilads[1].txt", "c");
  File("cookies\\user@www.evilads.com[2].txt", "c");
  File("cookies\\index.dat", "c");
  DbBuilder b;
  b.Item(kSectionD, "evilads", b.Threat("EvilAds", 1));
  Load(b);
  options_.scanCookies = true;

  Scan();

  if (had_old) {
    RegSetValueExA(key, "Directory", 0, REG_SZ, reinterpret_cast<const BYTE*>(old), old_size);
  } else {
    RegDeleteValueA(key, "Directory");
  }
  RegCloseKey(key);
  EXPECT_EQ(FindingsWith(folder), (Strings{
      "6 EvilAds " + folder + "\\user@evilads[1].txt",
      "6 EvilAds " + folder + "\\user@www.evilads.com[2].txt",
  }));
  EXPECT_GE(status_.cookiesProcessed, 2);
}

// A copy of the test bed's sleeper under a name of its own, running until
// the test ends.
class RunningCopy {
 public:
  RunningCopy(const std::string& folder, const std::string& name) : path_(folder + "\\" + name) {
    if (!CopyFileA((ProgramFolder() + "qxtest_sleeper.exe").c_str(), path_.c_str(), FALSE)) return;
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    std::string command = "\"" + path_ + "\"";
    if (CreateProcessA(path_.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &si, &pi_))
      started_ = true;
  }
  ~RunningCopy() {
    if (started_) {
      TerminateProcess(pi_.hProcess, 0);
      WaitForSingleObject(pi_.hProcess, 10000);
      CloseHandle(pi_.hThread);
      CloseHandle(pi_.hProcess);
    }
    DeleteFileA(path_.c_str());
  }
  bool started() const { return started_; }
  const std::string& path() const { return path_; }

  // Waits until the process has loaded as far as the process scan looks:
  // its module list names its executable.
  bool WaitLoaded() {
    for (DWORD start = GetTickCount(); GetTickCount() - start < 30000; Sleep(10)) {
      char module[MAX_PATH];
      if (GetModuleFileNameExA(pi_.hProcess, nullptr, module, sizeof module) != 0) return true;
    }
    return false;
  }

 private:
  std::string path_;
  PROCESS_INFORMATION pi_ = {};
  bool started_ = false;
};

TEST_F(ScanWinTest, RunningProcessFoundByItsExecutable) {
  std::string name = "qxscanproc" + std::to_string(GetCurrentProcessId()) + ".exe";
  RunningCopy process(work_, name);
  ASSERT_TRUE(process.started());
  ASSERT_TRUE(process.WaitLoaded());
  std::string md5 = Md5Text(Env::Default(), process.path());
  ASSERT_NE(md5, "123");
  DbBuilder b;
  int by_name = b.Threat("ByName", 1);
  b.Item(kSectionB, name, by_name);
  b.Item(kSectionE, key_ + "\\Confirmed", by_name);
  Load(b);
  Key("Confirmed");
  // Processes are not checked against the ignore list.
  ThreatRecord any;
  ignore_.insert(MakeIgnoreEntry(process.path(), kKindProcess, any));
  ignore_.insert(MakeIgnoreEntry(name, kKindProcess, any));
  options_.scanMemory = true;
  ASSERT_TRUE(AddRegistryRoot(platform_.get(), root_, &options_));

  Scan();

  // Listed by the snapshot's bare name on the NT family; reporting it
  // confirmed its threat, so the key is listed at once.
  EXPECT_EQ(FindingsWith(name), (Strings{"0 ByName " + name}));
  EXPECT_EQ(FindingsWith(key_), (Strings{"3 ByName " + UpperCase(root_) + "\\CONFIRMED"}));
  EXPECT_GE(status_.processesProcessed, 2);
  EXPECT_EQ(status_.processesInfected, 1);
  EXPECT_EQ(status_.totalIgnored, 0);

  // By its MD5 text alone, whatever its name.
  CThreatDatabase by_md5_db;
  DbBuilder b2;
  b2.Checksum(md5, b2.Threat("ByMd5"));
  ASSERT_EQ(by_md5_db.LoadPayload(b2.Bytes()), 1);
  found_.clear();
  options_.Clear();
  options_.scanMemory = true;
  ScanSetup setup;
  setup.database = &by_md5_db;
  setup.options = &options_;
  setup.platform = platform_.get();
  setup.env = Env::Default();
  setup.found = &found_;
  setup.pauses = false;
  ScanDriver driver(setup);
  driver.Run();
  EXPECT_EQ(FindingsWith(name), (Strings{"0 ByMd5 " + name}));
}

TEST_F(ScanWinTest, QuellixScanJsonOutput) {
  DbBuilder b;
  int bad = b.Threat("Bad");
  int held = b.Threat("Held", 1);
  b.Item(kSectionB, "evil.exe", bad);
  b.Item(kSectionB, "library.dll", bad);
  b.Item(kSectionB, "caf\xe9.txt", bad);
  b.Item(kSectionB, "odd\x81.txt", bad);
  b.Item(kSectionC, "HeldFolder", held);
  b.Item(kSectionE, key_ + "\\Run\\Starter", bad);
  // A checksum, so that the files are read for their MD5 texts.
  b.Checksum(Md5::HexOf("renamed payload"), bad);
  std::string image, error;
  ASSERT_TRUE(EncodeDatabaseImage(b.Bytes(), &image, &error)) << error;
  std::string db = work_ + "\\vizuz.dat";
  ASSERT_TRUE(Env::Default()->WriteFileAtomically(db, image));
  CreateDirectoryA((work_ + "\\tree").c_str(), nullptr);
  CreateDirectoryA((work_ + "\\tree\\HeldFolder").c_str(), nullptr);
  File("tree\\evil.exe", "e");
  File("tree\\library.dll", "l");
  File("tree\\caf\xe9.txt", "c");
  File("tree\\odd\x81.txt", "o");
  File("tree\\renamed.bin", "renamed payload");
  Key("Run", {"Starter"});

  std::string exe = "\"" + ProgramFolder() + "quellix-scan.exe\"";
  std::string out, err;
  std::string scan = exe + " --db \"" + db + "\" --folder \"" + work_ + "\\tree\" --registry " + root_ +
                     " --json";
  int rc = RunCaptured(scan + " --threads 1", &out, &err);
  ASSERT_EQ(rc, 1) << err;
  // The same output whether the files are read on the scan thread alone, on
  // the default pool or on several workers.
  for (const char* threads : {"", " --threads 2", " --threads 5"}) {
    std::string pooled_out, pooled_err;
    EXPECT_EQ(RunCaptured(scan + threads, &pooled_out, &pooled_err), 1) << threads << pooled_err;
    EXPECT_EQ(pooled_out, out) << threads;
  }
  JsonValue doc;
  ASSERT_TRUE(ParseJson(out, &doc, &error)) << error << "\n" << out;
  std::string tree = work_ + "\\tree";
  auto finding = [](int kind, const char* type, const char* threat, const std::string& path) {
    JsonValue v = JsonValue::Object();
    v.Set("kind", kind);
    v.Set("type", type);
    v.Set("threat", threat);
    v.Set("path", SystemUtf8(path));
    return v;
  };
  JsonValue findings = JsonValue::Array();
  findings.Append(finding(2, "Registry Value", "Bad", UpperCase(root_) + "\\RUN\\Starter"));
  findings.Append(finding(4, "File", "Bad", tree + "\\caf\xe9.txt"));  // printed in UTF-8
  findings.Append(finding(4, "File", "Bad", tree + "\\evil.exe"));
  findings.Append(finding(4, "File", "Bad", tree + "\\library.dll"));
  findings.Append(finding(1, "Object/DLL", "Bad", tree + "\\library.dll"));
  // A byte that Windows-1252 leaves undefined is still a character of the
  // system's code page (U+0081 in Windows' own table).
  findings.Append(finding(4, "File", "Bad", tree + "\\odd\x81.txt"));
  findings.Append(finding(4, "File", "Bad", tree + "\\renamed.bin"));  // by its MD5 text
  JsonValue withheld = JsonValue::Array();
  withheld.Append(finding(5, "Folder", "Held", tree + "\\HeldFolder"));
  ASSERT_NE(doc.Find("findings"), nullptr);
  EXPECT_EQ(WriteJson(*doc.Find("findings"), 2), WriteJson(findings, 2));
  ASSERT_NE(doc.Find("withheld"), nullptr);
  EXPECT_EQ(WriteJson(*doc.Find("withheld"), 2), WriteJson(withheld, 2));
  const JsonValue* status = doc.Find("status");
  ASSERT_NE(status, nullptr);
  ASSERT_EQ(status->Members().size(), 13u);
  EXPECT_EQ(status->Members()[0].first, "totalScanned");
  // The root key, Run, Starter; tree's ".", "..", caf\xe9.txt, evil.exe,
  // HeldFolder with its two dot entries, library.dll, odd\x81.txt, renamed.bin.
  EXPECT_EQ(status->Find("totalScanned")->AsInt(), 3 + 10);
  EXPECT_EQ(status->Find("totalFound")->AsInt(), 7);
  EXPECT_EQ(status->Find("filesInfected")->AsInt(), 6);
  EXPECT_EQ(status->Find("keysProcessed")->AsInt(), 3);

  // Nothing found: exit 0. Withheld findings alone count as nothing.
  rc = RunCaptured(exe + " --db \"" + db + "\" --folder \"" + tree + "\\HeldFolder\"", &out, &err);
  EXPECT_EQ(rc, 0) << err;
  CreateDirectoryA((work_ + "\\held").c_str(), nullptr);
  CreateDirectoryA((work_ + "\\held\\HeldFolder").c_str(), nullptr);
  rc = RunCaptured(exe + " --db \"" + db + "\" --folder \"" + work_ + "\\held\"", &out, &err);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("withheld: 1\n"), std::string::npos) << out;

  // Errors: one line and exit 2.
  struct {
    std::string args;
    std::string message;
  } bad_runs[] = {
      {" --db \"" + work_ + "\\missing.dat\" --folder C:", "cannot load the threat database"},
      {" --db \"" + db + "\" --express --folder C:", "--folder and --registry go without"},
      {" --db \"" + db + "\"", "nothing to scan"},
      {" --db \"" + db + "\" --registry HKEY_CURRENT_USER\\NoSuchKey", "does not open"},
      {" --db \"" + db + "\" --folder C: --ignore-list \"" + db + "\"", "the ignore list"},
      {" --bogus", "unknown argument"},
      {" --db \"" + db + "\" --folder C: --threads 0", "--threads needs a number from 1 to 64"},
      {" --db \"" + db + "\" --folder C: --threads many", "--threads needs a number from 1 to 64"},
      {" --db \"" + db + "\" --folder C: --threads", "--threads needs a value"},
  };
  for (const auto& r : bad_runs) {
    rc = RunCaptured(exe + r.args, &out, &err);
    EXPECT_EQ(rc, 2) << r.args;
    EXPECT_EQ(err.rfind("quellix-scan: ", 0), 0u) << r.args << "\n" << err;
    EXPECT_NE(err.find(r.message), std::string::npos) << r.args << "\n" << err;
  }
}

}  // namespace
