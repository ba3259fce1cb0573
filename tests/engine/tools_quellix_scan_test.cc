// The native quellix-scan run as a user runs it, over a Windows volume that
// the test lays out with hives of its own: exit codes, the lines on standard
// error, each profile's scan under its name, and a volume left as it was.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/env.h"
#include "base/json.h"
#include "tests/engine/hive_fixture.h"
#include "tests/engine/scan_test_util.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kProfileList[] = "Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\";
const char kUserShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// How the volume differs from a sound one.
enum Volume { kSound, kNoWindows, kSoftwareDamaged, kAnnDamaged };

class QuellixScanTest : public testing::Test {
 protected:
  QuellixScanTest() {
    char pattern[] = "/tmp/qxtoolXXXXXX";
    dir_ = mkdtemp(pattern);
    volume_ = dir_ + "/volume";
    fs::create_directories(volume_);
    scantest::DbBuilder db;
    int spy = db.Threat("Spy");
    for (const char* value : {"AnnRun", "BobRun", "DefaultRun"}) db.Item(kSectionE, value, spy);
    db.Item(kSectionB, "%WinDir%\\evil.dll", spy);
    db.Label("evil", spy);
    db_ = dir_ + "/vizuz.dat";
    EXPECT_TRUE(db.WriteFile(db_));
  }
  ~QuellixScanTest() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void File(const std::string& relative, const std::string& content) {
    fs::create_directories(fs::path(volume_ + "/" + relative).parent_path());
    std::ofstream(volume_ + "/" + relative, std::ios::binary) << content;
  }

  // A Windows XP volume with the profiles ann and bob, each starting a
  // program of its own, a cookie in the Windows folder and one in each
  // profile.
  void LayOut(Volume kind) {
    File("boot.ini", "x");
    if (kind == kNoWindows) return;
    File("WINDOWS/evil.dll", "x");
    File("WINDOWS/Cookies/x@evil.com[1].txt", "c");
    for (const char* name : {"ann", "bob"}) {
      std::string folder = std::string("Documents and Settings/") + name;
      File(folder + "/Cookies/" + name + "@evil.com[1].txt", "c");
      std::string hive = volume_ + "/" + folder + "/NTUSER.DAT";
      hivetest::HiveWriter user(hive);
      ASSERT_TRUE(user.ok());
      std::string run = name == std::string("ann") ? "AnnRun" : "BobRun";
      ASSERT_TRUE(user.String(kRun, run, "C:\\x.exe"));
      ASSERT_TRUE(user.String(kUserShellFolders, "Cookies", "%USERPROFILE%\\Cookies", 2));
      ASSERT_TRUE(user.Commit());
    }
    fs::create_directories(volume_ + "/WINDOWS/system32/config");
    hivetest::HiveWriter software(volume_ + "/WINDOWS/system32/config/SOFTWARE");
    hivetest::HiveWriter system(volume_ + "/WINDOWS/system32/config/SYSTEM");
    hivetest::HiveWriter def(volume_ + "/WINDOWS/system32/config/DEFAULT");
    ASSERT_TRUE(software.ok() && system.ok() && def.ok());
    for (auto [sid, name] : {std::pair{"S-1-5-21-7-1001", "ann"}, {"S-1-5-21-7-1002", "bob"}}) {
      ASSERT_TRUE(software.String(kProfileList + std::string(sid), "ProfileImagePath",
                                  std::string("%SystemDrive%\\Documents and Settings\\") + name,
                                  2));
    }
    ASSERT_TRUE(system.Dword("Select", "Current", 1));
    ASSERT_NE(system.Key("ControlSet001\\Services"), 0u);
    ASSERT_TRUE(def.String(kRun, "DefaultRun", "C:\\y.exe"));
    ASSERT_TRUE(software.Commit() && system.Commit() && def.Commit());
    const std::string garbage(0x3000, 'x');
    if (kind == kSoftwareDamaged) File("WINDOWS/system32/config/SOFTWARE", garbage);
    if (kind == kAnnDamaged) File("Documents and Settings/ann/NTUSER.DAT", garbage);
  }

  // Every file of the volume with its bytes.
  std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(volume_)) {
      std::string bytes;
      if (entry.is_regular_file()) Env::Default()->ReadFileToString(entry.path().string(), &bytes);
      files[entry.path().string()] = bytes;
    }
    return files;
  }

  // Runs the tool with "{V}" in an argument standing for the volume's
  // folder; its exit status, with its output in out_ and err_.
  int Run(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {QX_QUELLIX_SCAN_BINARY, "--db", db_};
    for (std::string arg : args) {
      size_t at = arg.find("{V}");
      if (at != std::string::npos) arg.replace(at, 3, volume_);
      argv.push_back(arg);
    }
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(&a[0]);
    raw.push_back(nullptr);
    const std::string out = dir_ + "/out", err = dir_ + "/err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      ADD_FAILURE() << "cannot start " << raw[0];
      return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    out_.clear();
    err_.clear();
    Env::Default()->ReadFileToString(out, &out_);
    Env::Default()->ReadFileToString(err, &err_);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  std::string dir_, volume_, db_, out_, err_;
};

TEST_F(QuellixScanTest, ExitCodesMessagesAndProfiles) {
  const std::string warn = "quellix-scan: ";
  struct Case {
    const char* name;
    Volume volume;
    std::vector<std::string> args;
    int exit;
    std::vector<std::string> once;    // in standard output once each, in this order
    std::vector<std::string> absent;  // in neither stream
    std::vector<std::string> errors;  // lines of standard error, each once
  } cases[] = {
      {"every profile in turn", kSound, {"--offline", "{V}", "--express"}, 1,
       // Cookies, the registry, then files; what is no profile's own once.
       {"user: ann", "WINDOWS\\Cookies\\x@evil.com[1].txt", "ann\\Cookies\\ann@evil.com[1].txt",
        "AnnRun", "File\tSpy\tC:\\WINDOWS\\evil.dll", "user: bob",
        "bob\\Cookies\\bob@evil.com[1].txt", "BobRun"},
       {},
       {"processes and memory are not scanned offline: Windows is not running"}},
      {"one profile by name", kSound, {"--offline", "{V}/", "--deep", "--user", "BOB"}, 1,
       {"user: bob", "WINDOWS\\Cookies\\x@evil.com[1].txt", "BobRun",
        "File\tSpy\tC:\\WINDOWS\\evil.dll"},
       {"user: ann", "AnnRun", "ann\\Cookies"},
       {"processes and memory are not scanned offline: Windows is not running"}},
      {"no such profile", kSound, {"--offline", "{V}", "--express", "--user", "carol"}, 2, {},
       {"findings"},
       {"no profile carol on {V} (profiles: ann, bob)"}},
      {"the system's own profile", kSound,
       {"--offline", "{V}", "--registry", "HKEY_USERS\\.DEFAULT", "--user", "ann"}, 1,
       {"user: ann", "HKEY_USERS\\.DEFAULT\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN\\DefaultRun"},
       {"BobRun", "not scanned"},
       {}},
      {"nothing found", kSound,
       {"--offline", "{V}", "--registry", "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet",
        "--user", "bob"},
       0, {"user: bob", "findings: 0"}, {"Spy"}, {}},
      {"no Windows volume", kNoWindows, {"--offline", "{V}", "--express"}, 3, {"findings: 0"},
       {"user:"},
       {"processes and memory are not scanned offline: Windows is not running",
        "{V} holds no Windows folder with its registry hives (System32\\config\\SOFTWARE and "
        "SYSTEM): its files are scanned, its registry and folder variables are not"}},
      {"no folder", kSound, {"--offline", "{V}/boot.ini", "--express"}, 2, {}, {"findings"},
       {"--offline {V}/boot.ini is not a folder"}},
      {"SOFTWARE damaged", kSoftwareDamaged, {"--offline", "{V}", "--express"}, 1,
       {"user: ann", "AnnRun", "user: bob", "BobRun"},
       {},
       {"the registry hive C:\\WINDOWS\\system32\\config\\SOFTWARE is not a registry hive or is "
        "damaged: it is not scanned",
        "processes and memory are not scanned offline: Windows is not running"}},
      {"a profile's hive damaged", kAnnDamaged, {"--offline", "{V}", "--express"}, 1,
       {"user: bob", "BobRun"},
       {"user: ann", "AnnRun"},
       {"the registry hive C:\\Documents and Settings\\ann\\NTUSER.DAT is not a registry hive or "
        "is damaged: it is not scanned",
        "processes and memory are not scanned offline: Windows is not running"}},
      {"--user alone", kSound, {"--express", "--user", "bob"}, 2, {}, {"findings"},
       {"--user goes with --offline (see quellix-scan --help)"}},
      {"--offline and drive C:", kSound, {"--offline", "{V}", "--drive", "c={V}", "--express"}, 2,
       {}, {"findings"},
       {"--offline is drive C: already; --drive gives the other letters (see quellix-scan --help)"}},
      {"cleaning offline", kSound, {"--offline", "{V}", "--express", "--quarantine"}, 2, {}, {"findings"},
       {"--quarantine works on the running Windows only (quellix-scan.exe)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(volume_);
    fs::create_directories(volume_);
    LayOut(c.volume);
    ASSERT_FALSE(HasFatalFailure());
    const std::map<std::string, std::string> before = Snapshot();
    EXPECT_EQ(Run(c.args), c.exit) << out_ << err_;
    EXPECT_EQ(Snapshot(), before) << "the volume was written";

    size_t from = 0;
    for (const std::string& part : c.once) {
      EXPECT_EQ(Count(out_, part), 1u) << part << "\n" << out_;
      size_t at = out_.find(part);
      EXPECT_TRUE(at != std::string::npos && at >= from) << part << " out of order\n" << out_;
      if (at != std::string::npos) from = at;
    }
    for (const std::string& part : c.absent)
      EXPECT_EQ(Count(out_ + err_, part), 0u) << part << "\n" << out_ << err_;
    std::string expected;
    for (std::string line : c.errors) {
      for (size_t at; (at = line.find("{V}")) != std::string::npos;) line.replace(at, 3, volume_);
      expected += warn + line + "\n";
    }
    // The lines of standard error, in any order.
    std::vector<std::string> got_lines, want_lines;
    for (auto [text, lines] : {std::pair{err_, &got_lines}, std::pair{expected, &want_lines}}) {
      for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
           start = end + 1)
        lines->push_back(text.substr(start, end - start));
      std::sort(lines->begin(), lines->end());
    }
    EXPECT_EQ(got_lines, want_lines);
  }
}

TEST_F(QuellixScanTest, JsonHasOneScanPerProfile) {
  LayOut(kSound);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(Run({"--offline", volume_, "--express", "--json"}), 1) << err_;
  JsonValue doc;
  std::string error;
  ASSERT_TRUE(ParseJson(out_, &doc, &error)) << error << out_;
  const JsonValue* users = doc.Find("users");
  ASSERT_TRUE(users != nullptr && users->Items().size() == 2) << out_;
  const char* const names[] = {"ann", "bob"};
  const char* const runs[] = {"AnnRun", "BobRun"};
  for (size_t i = 0; i < 2; ++i) {
    const JsonValue& user = users->Items()[i];
    EXPECT_EQ(user.Find("user")->AsString(), names[i]);
    std::string found;
    for (const JsonValue& finding : user.Find("findings")->Items())
      found += finding.Find("path")->AsString() + "\n";
    EXPECT_EQ(Count(found, runs[i]), 1u) << found;
    EXPECT_EQ(Count(found, runs[1 - i]), 0u) << found;
    EXPECT_NE(user.Find("status"), nullptr);
  }
}

}  // namespace
#endif  // _WIN32
