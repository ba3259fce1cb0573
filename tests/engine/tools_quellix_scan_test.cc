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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/env.h"
#include "base/json.h"
#include "scan/posix/hive_file.h"
#include "vault/quarantine_file.h"
#include "tests/engine/hive_fixture.h"
#include "tests/engine/scan_test_util.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The start-up key below a hive's root: written into each profile hive and into DEFAULT, and the
// cleaning database marks it as a key that must be kept.
const char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Ends in a backslash so that a SID can be appended directly to form each profile's key in the
// SOFTWARE hive.
const char kProfileList[] = "Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\";
// Each profile hive sets its Cookies value under this key, so the scan can find the profile's
// cookie folder.
const char kUserShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// How the volume differs from a sound one.
enum Volume { kSound, kNoWindows, kSoftwareDamaged, kAnnDamaged };

// Each test gets its own temporary folder holding the volume, the database file and the captured
// output. Helpers lay out the volume, run the tool, and take snapshots for comparison.
class QuellixScanTest : public testing::Test {
 protected:
  // Builds the default database: one threat "Spy", the three start-up value names as kSectionE
  // items, evil.dll in the Windows folder as a kSectionB item, and the label "evil". The cleaning
  // tests overwrite db_ through CleaningLayOut.
  QuellixScanTest() {
    // mkdtemp replaces the trailing six X's in place, so the pattern must be a writable array, not
    // a string literal.
    char pattern[] = "/tmp/qxtoolXXXXXX";
    // Everything the test writes stays under dir_, and the destructor removes all of it.
    dir_ = mkdtemp(pattern);
    volume_ = dir_ + "/volume";
    fs::create_directories(volume_);
    scantest::DbBuilder db;
    int spy = db.Threat("Spy");
    for (const char* value : {"AnnRun", "BobRun", "DefaultRun"}) db.Item(kSectionE, value, spy);
    db.Item(kSectionB, "%WinDir%\\evil.dll", spy);
    db.Label("evil", spy);
    // Run always passes this path after --db, so a later rewrite of the file changes what every
    // following run uses.
    db_ = dir_ + "/vizuz.dat";
    EXPECT_TRUE(db.WriteFile(db_));
  }
  // Uses the error_code overload so that a failed cleanup cannot throw from the destructor.
  ~QuellixScanTest() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // The path is relative to the volume, and parent folders are made first. An existing file is
  // truncated, which is how tests replace a committed hive with other bytes.
  void File(const std::string& relative, const std::string& content) {
    fs::create_directories(fs::path(volume_ + "/" + relative).parent_path());
    std::ofstream(volume_ + "/" + relative, std::ios::binary) << content;
  }

  // A Windows XP volume with the profiles ann and bob, each starting a
  // program of its own, a cookie in the Windows folder and one in each
  // profile.
  void LayOut(Volume kind) {
    // boot.ini is written for every kind. It is the regular file the "no folder" case passes to
    // --offline.
    File("boot.ini", "x");
    // kNoWindows stops here: there is no WINDOWS folder and no hive, so the tool can scan only
    // files.
    if (kind == kNoWindows) return;
    File("WINDOWS/evil.dll", "x");
    File("WINDOWS/Cookies/x@evil.com[1].txt", "c");
    // Each profile hive gets a start-up value of its own (AnnRun for ann, BobRun for bob). Output
    // under "user: ann" or "user: bob" then shows which hive was read for which profile.
    for (const char* name : {"ann", "bob"}) {
      std::string folder = std::string("Documents and Settings/") + name;
      File(folder + "/Cookies/" + name + "@evil.com[1].txt", "c");
      std::string hive = volume_ + "/" + folder + "/NTUSER.DAT";
      hivetest::HiveWriter user(hive);
      // ASSERT in a void helper returns only from this helper, so callers check HasFatalFailure
      // afterwards to stop their test.
      ASSERT_TRUE(user.ok());
      std::string run = name == std::string("ann") ? "AnnRun" : "BobRun";
      ASSERT_TRUE(user.String(kRun, run, "C:\\x.exe"));
      // The trailing 2 is the registry value type REG_EXPAND_SZ, as the data holds %USERPROFILE%
      // to be expanded.
      ASSERT_TRUE(user.String(kUserShellFolders, "Cookies", "%USERPROFILE%\\Cookies", 2));
      ASSERT_TRUE(user.Commit());
    }
    fs::create_directories(volume_ + "/WINDOWS/system32/config");
    hivetest::HiveWriter software(volume_ + "/WINDOWS/system32/config/SOFTWARE");
    hivetest::HiveWriter system(volume_ + "/WINDOWS/system32/config/SYSTEM");
    hivetest::HiveWriter def(volume_ + "/WINDOWS/system32/config/DEFAULT");
    ASSERT_TRUE(software.ok() && system.ok() && def.ok());
    // The SOFTWARE hive's profile list maps each SID to a profile folder. These two entries are
    // where the names ann and bob come from, and they match the folders created above.
    for (auto [sid, name] : {std::pair{"S-1-5-21-7-1001", "ann"}, {"S-1-5-21-7-1002", "bob"}}) {
      ASSERT_TRUE(software.String(kProfileList + std::string(sid), "ProfileImagePath",
                                  std::string("%SystemDrive%\\Documents and Settings\\") + name,
                                  2));
    }
    // A machine key that the cleaning database marks as SOFTWARE\BADWARE. The removal test later
    // finds BadWare\Settings with its value "On" in the copy of SOFTWARE.
    ASSERT_TRUE(software.Dword("BadWare\\Settings", "On", 1));
    // Select\Current = 1 points CurrentControlSet at ControlSet001, as Windows resolves it. The
    // "nothing found" cases scan that set, which holds only an empty Services key.
    ASSERT_TRUE(system.Dword("Select", "Current", 1));
    // Key returns a nonzero offset when the key was made.
    ASSERT_NE(system.Key("ControlSet001\\Services"), 0u);
    // DEFAULT is the hive seen as HKEY_USERS\.DEFAULT. Its DefaultRun value lets one case scan
    // that key while --user names ann.
    ASSERT_TRUE(def.String(kRun, "DefaultRun", "C:\\y.exe"));
    // All hives are committed before any damage is applied, so a damaged kind overwrites a
    // complete hive rather than being overwritten by a later commit.
    ASSERT_TRUE(software.Commit() && system.Commit() && def.Commit());
    const std::string garbage(0x3000, 'x');
    // The file is replaced whole with filler bytes, so the tool finds it present but not readable
    // as a hive and reports it as damaged.
    if (kind == kSoftwareDamaged) File("WINDOWS/system32/config/SOFTWARE", garbage);
    if (kind == kAnnDamaged) File("Documents and Settings/ann/NTUSER.DAT", garbage);
  }

  // The program installed on the volume, with its log folders.
  void Install() {
    // The not-installed error text names this executable. Its contents only need to exist.
    File("Program Files/Quellix Free/quellix.exe", "MZ");
    // Log/Remove is made in advance and holds one log per profile after a removal. Quarantine and
    // Hives are left for the tool to create.
    fs::create_directories(volume_ + "/Program Files/Quellix Free/Log/Remove");
  }
  // Folder relative to the volume, joined to volume_ to reach Hives, Quarantine and Log.
  const std::string kProgram = "/Program Files/Quellix Free";

  // The database for cleaning: the start-up values, a machine key, a file,
  // cookies, and two places Windows needs (a start-up file and the Run key).
  void CleaningLayOut() {
    // Starts from the sound layout, then adds kernel32.dll and rewrites db_. The resulting
    // cleaning run meets both removable items and items that must stay.
    LayOut(kSound);
    // Marking this file lets the tests expect a "protected" outcome with the reason "a file
    // Windows needs to start", instead of a removal.
    File("WINDOWS/system32/kernel32.dll", "MZ");
    scantest::DbBuilder db;
    int spy = db.Threat("Spy");
    // CURRENTVERSION\RUN marks the Run key itself, which is listed as protected, while AnnRun and
    // BobRun below it are removed. DefaultRun is not in this database.
    for (const char* key : {"AnnRun", "BobRun", "SOFTWARE\\BADWARE", "CURRENTVERSION\\RUN"})
      db.Item(kSectionE, key, spy);
    db.Item(kSectionB, "%WinDir%\\evil.dll", spy);
    // %SysDir% is matched against the kernel32.dll just written under WINDOWS/system32.
    db.Item(kSectionB, "%SysDir%\\kernel32.dll", spy);
    db.Label("evil", spy);
    ASSERT_TRUE(db.WriteFile(db_));
  }

  // The files of a host folder, by name.
  static std::map<std::string, std::string> FilesIn(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    // With the error_code overload, a folder that does not exist yields an empty map instead of
    // throwing. Only the files directly in the folder are read; subfolders are not entered.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      std::string bytes;
      if (entry.is_regular_file()) Env::Default()->ReadFileToString(entry.path().string(), &bytes);
      if (entry.is_regular_file()) files[entry.path().filename().string()] = bytes;
    }
    return files;
  }

  // Every file of the volume with its bytes.
  std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> files;
    // The walk needs volume_ to exist; every caller has laid out the volume before calling.
    for (const auto& entry : fs::recursive_directory_iterator(volume_)) {
      std::string bytes;
      if (entry.is_regular_file()) Env::Default()->ReadFileToString(entry.path().string(), &bytes);
      // Folders are recorded too, with empty bytes. A folder the tool creates, such as Quarantine
      // or Hives, therefore changes the snapshot just as a written file does.
      files[entry.path().string()] = bytes;
    }
    return files;
  }

  // Runs the tool with "{V}" in an argument standing for the volume's
  // folder; its exit status, with its output in out_ and err_.
  int Run(const std::vector<std::string>& args) {
    // The binary path comes from the build as a macro. Every run gets --db db_ before the case's
    // own arguments.
    std::vector<std::string> argv = {QX_QUELLIX_SCAN_BINARY, "--db", db_};
    for (std::string arg : args) {
      // Only the first {V} in each argument is replaced. Arguments such as "c={V}" and
      // "{V}/boot.ini" hold just one.
      size_t at = arg.find("{V}");
      if (at != std::string::npos) arg.replace(at, 3, volume_);
      argv.push_back(arg);
    }
    std::vector<char*> raw;
    // posix_spawn needs char* entries. These point into argv's strings, which stay unchanged and
    // alive until the call returns.
    for (std::string& a : argv) raw.push_back(&a[0]);
    raw.push_back(nullptr);
    const std::string out = dir_ + "/out", err = dir_ + "/err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output and standard error go to files under dir_, truncated on each run, so out_
    // and err_ hold only the latest run.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    // posix_spawn does no PATH search and returns an error number instead of setting errno. A
    // nonzero result means no child was started.
    int rc = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      ADD_FAILURE() << "cannot start " << raw[0];
      return -1;
    }
    int status = 0;
    // waitpid is retried on EINTR, so a signal sent to the test does not leave the child unreaped
    // or its status unread.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    out_.clear();
    err_.clear();
    Env::Default()->ReadFileToString(out, &out_);
    Env::Default()->ReadFileToString(err, &err_);
    // A child ended by a signal returns -1, which matches no expected exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Counts overlapping matches, since each search resumes one character after the last match. For
  // example, "aa" in "aaa" counts 2. An empty part would never end the loop.
  static size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  std::string dir_, volume_, db_, out_, err_;
};

TEST_F(QuellixScanTest, ExitCodesMessagesAndProfiles) {
  // Each expected error line is this prefix plus the case's text and a newline, compared as a
  // whole line.
  const std::string warn = "quellix-scan: ";
  struct Case {
    const char* name;
    Volume volume;
    std::vector<std::string> args;
    // The exit codes used by the cases: 0 when nothing is found, 1 for findings, 2 for bad usage,
    // and 3 for a volume without Windows.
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
      {"nothing to clean", kSound,
       {"--offline", "{V}", "--registry", "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet", "--user", "bob",
        "--remove"},
       0, {"findings: 0", "actions: 0"}, {"Spy"}, {}},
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
      // Cleaning with nowhere to keep what goes: found, then nothing written.
      {"cleaning where the program is not installed", kSound, {"--offline", "{V}", "--express", "--quarantine"}, 2,
       {"user: ann"}, {},
       {"processes and memory are not scanned offline: Windows is not running",
        "Quellix Free is not installed on the volume (no Program Files\\Quellix Free\\quellix.exe): give a folder "
        "for the quarantine, the removal log and the copies of the hives with --quarantine-dir DIR; nothing is "
        "removed or quarantined"}},
  };
  // Cases share the fixture's db_. No case rewrites it, so all of them use the constructor's
  // database.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty volume. LayOut only adds files, so a WINDOWS folder left by
    // an earlier case would otherwise stay for kNoWindows.
    fs::remove_all(volume_);
    fs::create_directories(volume_);
    LayOut(c.volume);
    // Stops the test if an ASSERT inside LayOut failed, since that failure returned only from
    // LayOut.
    ASSERT_FALSE(HasFatalFailure());
    // Every case checks that the volume is byte for byte the same afterwards, including the
    // "nothing to clean" --remove case and the not-installed --quarantine case.
    const std::map<std::string, std::string> before = Snapshot();
    EXPECT_EQ(Run(c.args), c.exit) << out_ << err_;
    EXPECT_EQ(Snapshot(), before) << "the volume was written";

    // Each part must first appear at or after the previous part's first position, so the order of
    // "once" is the required order of standard output.
    size_t from = 0;
    for (const std::string& part : c.once) {
      EXPECT_EQ(Count(out_, part), 1u) << part << "\n" << out_;
      size_t at = out_.find(part);
      EXPECT_TRUE(at != std::string::npos && at >= from) << part << " out of order\n" << out_;
      // from advances only on a match, so a missing part is reported once and does not shift the
      // check for later parts.
      if (at != std::string::npos) from = at;
    }
    // Parts listed as absent must appear in neither stream, which is why the two are searched
    // joined.
    for (const std::string& part : c.absent)
      EXPECT_EQ(Count(out_ + err_, part), 0u) << part << "\n" << out_ << err_;
    std::string expected;
    for (std::string line : c.errors) {
      // Unlike Run, every {V} in an expected line is replaced, since one message may name the
      // volume twice.
      for (size_t at; (at = line.find("{V}")) != std::string::npos;) line.replace(at, 3, volume_);
      expected += warn + line + "\n";
    }
    // The lines of standard error, in any order.
    std::vector<std::string> got_lines, want_lines;
    // Both texts are split at newlines and sorted, so order is ignored but repeats count. Only
    // text ending in a newline becomes a line. Each pair holds a copy of its string.
    for (auto [text, lines] : {std::pair{err_, &got_lines}, std::pair{expected, &want_lines}}) {
      for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
           start = end + 1)
        lines->push_back(text.substr(start, end - start));
      std::sort(lines->begin(), lines->end());
    }
    // Equal sorted vectors mean the same lines the same number of times, so a warning printed
    // twice fails the case.
    EXPECT_EQ(got_lines, want_lines);
  }
}

TEST_F(QuellixScanTest, JsonHasOneScanPerProfile) {
  LayOut(kSound);
  ASSERT_FALSE(HasFatalFailure());
  // A single run over the sound volume with findings gives exit 1, as in the text cases.
  ASSERT_EQ(Run({"--offline", volume_, "--express", "--json"}), 1) << err_;
  JsonValue doc;
  std::string error;
  ASSERT_TRUE(ParseJson(out_, &doc, &error)) << error << out_;
  const JsonValue* users = doc.Find("users");
  // Exactly two users are required. The loop below takes them in the order ann, then bob.
  ASSERT_TRUE(users != nullptr && users->Items().size() == 2) << out_;
  const char* const names[] = {"ann", "bob"};
  const char* const runs[] = {"AnnRun", "BobRun"};
  for (size_t i = 0; i < 2; ++i) {
    const JsonValue& user = users->Items()[i];
    EXPECT_EQ(user.Find("user")->AsString(), names[i]);
    std::string found;
    for (const JsonValue& finding : user.Find("findings")->Items())
      found += finding.Find("path")->AsString() + "\n";
    // Each profile's findings hold its own start-up value once and never the other profile's, so
    // hive and profile are paired correctly.
    EXPECT_EQ(Count(found, runs[i]), 1u) << found;
    EXPECT_EQ(Count(found, runs[1 - i]), 0u) << found;
    // Only that a status exists is checked, not its value.
    EXPECT_NE(user.Find("status"), nullptr);
  }
}

// Keys as the registry walk names them: by the database item's text.
const char kAnnRun[] = "HKEY_CURRENT_USER\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN\\AnnRun";
// The Run key itself, which the database marks but the tool keeps as a key the system needs.
const char kRunKey[] = "HKEY_CURRENT_USER\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN";
// The machine key removed whole. It is reported under HKEY_LOCAL_MACHINE with the database item's
// upper-case text.
const char kBadWare[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\BADWARE";

// --remove offline: what may go goes from the files and hives, the places
// Windows needs stay, a second scan finds only those, and the copies of the
// hives taken before their first change still hold what was removed.
TEST_F(QuellixScanTest, RemoveOfflineThenNothingIsFoundAndTheHiveCopiesKeepIt) {
  CleaningLayOut();
  Install();
  ASSERT_FALSE(HasFatalFailure());
  // Exit 5 follows a cleaning run, the same code every removal and quarantine test expects.
  EXPECT_EQ(Run({"--offline", volume_, "--deep", "--remove"}), 5) << out_ << err_;
  // Each expected line is searched with a leading newline, so it must start a line. Removed items
  // end right after the path, while protected ones add a tab and the reason.
  for (const std::string& line :
       {std::string("removed\tRegistry Value\t") + kAnnRun + "\n",
        std::string("removed\tRegistry Key\t") + kBadWare + "\n",
        std::string("removed\tFile\tC:\\WINDOWS\\evil.dll\n"),
        std::string("removed\tCookie\tC:\\Documents and Settings\\bob\\Cookies\\bob@evil.com[1].txt\n"),
        std::string("protected\tFile\tC:\\WINDOWS\\system32\\kernel32.dll\ta file Windows needs to start\n"),
        std::string("protected\tRegistry Key\t") + kRunKey + "\ta registry key the system needs\n"})
    EXPECT_NE(out_.find("\n" + line), std::string::npos) << line << out_;
  // The actions line must follow ann's heading directly, and exactly once.
  EXPECT_EQ(Count(out_, "user: ann\nactions: "), 1u) << out_;
  EXPECT_EQ(Count(out_, "failed"), 0u) << out_;

  // The rescan still exits 1, because the protected kernel32.dll and Run key are found again.
  EXPECT_EQ(Run({"--offline", volume_, "--deep"}), 1) << out_ << err_;
  for (const char* gone : {"AnnRun", "BobRun", "BadWare", "evil.dll", "@evil.com"})
    EXPECT_EQ(Count(out_, gone), 0u) << gone << "\n" << out_;
  // kernel32.dll is found both as a file and as a module, so only its presence is checked, not a
  // count.
  EXPECT_NE(Count(out_, "kernel32.dll"), 0u) << out_;  // as a file and as a module
  EXPECT_TRUE(fs::exists(volume_ + "/WINDOWS/system32/kernel32.dll"));

  // Each changed hive was copied first, once: the copy holds what went.
  const std::string copies = volume_ + kProgram + "/Hives";
  struct Copy {
    const char* name;
    const char* key;
    const char* value;
  } kept[] = {
      {"C_WINDOWS_system32_config_SOFTWARE.1", "BadWare\\Settings", "On"},
      {"C_Documents and Settings_ann_NTUSER.DAT.1", kRun, "AnnRun"},
      {"C_Documents and Settings_bob_NTUSER.DAT.1", kRun, "BobRun"},
  };
  // Exactly three copies: SOFTWARE and the two profile hives. SYSTEM and DEFAULT held nothing
  // removed, and each changed hive was copied only once (suffix ".1").
  EXPECT_EQ(FilesIn(copies).size(), 3u);
  for (const Copy& c : kept) {
    std::string error;
    // The second argument is the name used in messages. On failure, error says why the copy cannot
    // be opened.
    std::unique_ptr<HiveFile> hive = HiveFile::Open(copies + "/" + c.name, c.name, &error);
    ASSERT_TRUE(hive != nullptr) << error;
    // Find returns 0 when the key path is absent, which the ASSERT below turns into a stop for
    // this copy.
    HiveOffset key = hive->Find(hive->Root(), c.key);
    ASSERT_NE(key, 0u) << c.name;
    std::vector<HiveValue> values;
    hive->Values(key, &values);
    EXPECT_TRUE(std::any_of(values.begin(), values.end(), [&](const HiveValue& v) { return v.name == c.value; }))
        << c.name;
  }
  // --remove leaves no Quarantine folder behind, not even an empty one.
  EXPECT_FALSE(fs::exists(volume_ + kProgram + "/Quarantine")) << "made for nothing";
  // One removal log per profile, each with the items left in place.
  std::map<std::string, std::string> logs = FilesIn(volume_ + kProgram + "/Log/Remove");
  // One log per profile. Each names the protected Run key with CRLF line endings, the way its text
  // is matched.
  EXPECT_EQ(logs.size(), 2u);
  for (const auto& [name, text] : logs)
    EXPECT_NE(text.find(std::string(kRunKey) + "=Registry Key left in place: a registry key the system needs\r\n"),
              std::string::npos) << text;
}

// --quarantine offline, into the program's own quarantine on the volume or
// a folder of the user's: quarantine files the program's own reader takes,
// with each item's bytes, value or subtree.
TEST_F(QuellixScanTest, QuarantineOfflineWritesFilesTheVaultReads) {
  struct Case {
    const char* name;
    bool installed;
    std::string folder;
    std::vector<std::string> args;
  } cases[] = {
      {"the program's quarantine", true, volume_ + kProgram + "/Quarantine", {}},
      {"a folder of the user's", false, dir_ + "/q", {"--quarantine-dir", dir_ + "/q"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(volume_);
    fs::create_directories(volume_);
    CleaningLayOut();
    if (c.installed) Install();
    ASSERT_FALSE(HasFatalFailure());
    const std::string quarantine = c.folder;
    // The user's folder is made before the run, since a --quarantine-dir that is not a folder is
    // rejected with exit 2.
    if (!c.installed) fs::create_directories(quarantine);
    std::vector<std::string> args = {"--offline", volume_, "--deep", "--quarantine", "--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(Run(args), 5) << out_ << err_;
    JsonValue doc;
    std::string error;
    ASSERT_TRUE(ParseJson(out_, &doc, &error)) << error << out_;
    std::map<std::string, std::string> outcomes;
    // Outcomes from all users are merged by path. A path found under both profiles keeps the
    // outcome seen last.
    for (const JsonValue& user : doc.Find("users")->Items())
      for (const JsonValue& finding : user.Find("findings")->Items())
        outcomes[finding.Find("path")->AsString()] = finding.Find("outcome")->AsString();
    EXPECT_EQ(outcomes[kAnnRun], "quarantined");
    EXPECT_EQ(outcomes[kBadWare], "quarantined");
    EXPECT_EQ(outcomes["C:\\WINDOWS\\evil.dll"], "quarantined");
    // kernel32.dll comes out "protected" under --quarantine, as it does under --remove.
    EXPECT_EQ(outcomes["C:\\WINDOWS\\system32\\kernel32.dll"], "protected");

    std::map<std::string, std::pair<int, std::string>> items;  // path -> kind, payload
    for (const auto& [name, image] : FilesIn(quarantine)) {
      // Only files ending in ".dat" are parsed, so any other file in the folder is ignored.
      if (name.size() < 4 || name.compare(name.size() - 4, 4, ".dat") != 0) continue;
      QuarantineItem item;
      std::string_view payload;
      // payload views into image. It is copied into a std::string at once, before the map from
      // FilesIn is destroyed.
      ASSERT_EQ(ParseQuarantineFile(image, &item, &payload), QuarantineFileStatus::kOk) << name;
      items[std::string(item.Path())] = {item.kind, std::string(payload)};
    }
    // Found as a file and as a module: the module goes first, the file is gone then.
    EXPECT_EQ(items["C:\\WINDOWS\\evil.dll"],
              std::make_pair(static_cast<int>(kQuarantineModule), std::string("x")));
    ASSERT_EQ(items.count(kAnnRun), 1u);
    EXPECT_EQ(items[kAnnRun].first, kQuarantineRegistryValue);
    uint32_t type = 0;
    std::string data;
    ASSERT_EQ(ReadRegistryValuePayload(items[kAnnRun].second, &type, &data), ValuePayloadStatus::kOk);
    // Type 1 is REG_SZ, the type HiveWriter::String used for AnnRun.
    EXPECT_EQ(type, 1u);
    // The data is compared up to its first NUL, so a stored terminator does not affect the check.
    EXPECT_EQ(data.substr(0, data.find('\0')), "C:\\x.exe");
    ASSERT_EQ(items.count(kBadWare), 1u);
    EXPECT_EQ(items[kBadWare].first, kQuarantineRegistryKey);
    // A key's payload starts with the tag "QXKT" and holds the name of its subkey Settings,
    // showing the whole subtree was kept.
    EXPECT_EQ(items[kBadWare].second.compare(0, 4, "QXKT"), 0);
    EXPECT_NE(items[kBadWare].second.find("Settings"), std::string::npos);

    // The rescan exits 1 because the protected items remain, but none of the quarantined ones is
    // found again.
    EXPECT_EQ(Run({"--offline", volume_, "--deep"}), 1) << out_ << err_;
    for (const char* gone : {"AnnRun", "BadWare", "evil.dll"}) EXPECT_EQ(Count(out_, gone), 0u) << gone;
  }
}

// A hive that may not be written keeps every byte; the files still go, and
// the findings in the hive are reported failed with the reason.
TEST_F(QuellixScanTest, HiveThatMayNotBeWrittenIsLeftWhole) {
  // Only ann's hive is made unwritable. Bob's hive and the files can still be cleaned in each
  // case.
  const std::string ann = "/Documents and Settings/ann/NTUSER.DAT";
  struct Case {
    const char* name;
    const char* reason;
  } cases[] = {
      {"changes in its log", "has changes in its log not yet written to it"},
      {"read-only file", "is a read-only file"},
      {"hibernated volume", "is on a hibernated volume (hiberfil.sys)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(volume_);
    fs::create_directories(volume_);
    CleaningLayOut();
    Install();
    ASSERT_FALSE(HasFatalFailure());
    std::string image;
    ASSERT_TRUE(Env::Default()->ReadFileToString(volume_ + ann, &image));
    // In a hive header, the sequence numbers sit at offsets 4 and 8, and unequal numbers mark
    // changes not yet written. The checksum is recomputed so that the header reads as dirty rather
    // than as damaged.
    if (c.name == std::string("changes in its log")) {
      uint32_t second;
      memcpy(&second, &image[8], 4);
      hivetest::Put32(&image, 4, second + 1);  // the first sequence number ahead of the second
      hivetest::SetHeaderChecksum(&image);
      File(ann.substr(1), image);
    } else if (c.name == std::string("read-only file")) {
      // Removes every write permission. It is restored at the end of each case so the next case
      // and the destructor can rewrite or delete the file.
      fs::permissions(volume_ + ann, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    } else {
      // A hiberfil.sys at the volume root starting with "HIBR" marks the volume as hibernated,
      // which blocks writing its hives.
      File("hiberfil.sys", "HIBR");
    }
    // Re-read after the change, so the later comparison is against the bytes as set up, including
    // the edited header.
    ASSERT_TRUE(Env::Default()->ReadFileToString(volume_ + ann, &image));
    // The run still exits 5, like a full cleaning run, even though some findings fail.
    EXPECT_EQ(Run({"--offline", volume_, "--deep", "--remove"}), 5);
    std::string after;
    ASSERT_TRUE(Env::Default()->ReadFileToString(volume_ + ann, &after));
    EXPECT_TRUE(after == image) << "the hive was written";
    EXPECT_NE(err_.find(c.reason), std::string::npos) << err_;
    const std::string failed = std::string("\nfailed\tRegistry Value\t") + kAnnRun + "\t";
    EXPECT_NE(out_.find(failed), std::string::npos) << out_;
    // The reason must appear after the failed line's start, so the output names it for that
    // finding and not only on standard error.
    EXPECT_NE(out_.find(c.reason, out_.find(failed)), std::string::npos) << out_;
    // evil.dll is gone, showing that files are cleaned even when a hive cannot be written.
    EXPECT_FALSE(fs::exists(volume_ + "/WINDOWS/evil.dll"));
    fs::permissions(volume_ + ann, fs::perms::owner_all);
  }
}

// A profile's hive that Windows left dirty, its last change (AnnRun) only
// in its log: the scan reads it as Windows would after its recovery and
// says so; without the log it reads the hive as found and says that. A
// removal writes the recovered hive, after copies of the hive and its log.
TEST_F(QuellixScanTest, ADirtyHiveIsScannedAndCleanedAsRecoveredFromItsLog) {
  CleaningLayOut();
  Install();
  ASSERT_FALSE(HasFatalFailure());
  const std::string ann = volume_ + "/Documents and Settings/ann/NTUSER.DAT";
  std::string logged, stale;
  // logged is ann's hive as laid out, holding AnnRun. It becomes the state the log recovers to.
  ASSERT_TRUE(Env::Default()->ReadFileToString(ann, &logged));
  {
    // The writer is opened without kKeep, which the hostile test passes to keep a hive's contents.
    // The hive it commits, stale, holds the shell-folder value but not AnnRun.
    hivetest::HiveWriter before(ann);
    ASSERT_TRUE(before.String(kUserShellFolders, "Cookies", "%USERPROFILE%\\Cookies", 2));
    ASSERT_TRUE(before.Commit());
  }
  ASSERT_TRUE(Env::Default()->ReadFileToString(ann, &stale));
  // The dirty hive and the log entry both carry sequence 50. The entry goes from stale to logged,
  // so applying it brings AnnRun back.
  const std::string dirty = hivetest::Dirty(stale, 50);
  const std::string log = hivetest::LogHeader(dirty, 50, 6) + hivetest::Entry(50, stale, logged);
  File("Documents and Settings/ann/NTUSER.DAT", dirty);
  const std::string recovered_line =
      "quellix-scan: the registry hive C:\\Documents and Settings\\ann\\NTUSER.DAT was recovered from its "
      "transaction logs (1 entry), as Windows would at its next start\n";

  // Without the log: the hive as found, said so; nothing of AnnRun.
  EXPECT_EQ(Run({"--offline", volume_, "--deep"}), 1) << err_;
  // Without a log, the dirty hive is read as found, so AnnRun, which exists only in the log, is
  // not reported.
  EXPECT_EQ(Count(out_, "AnnRun"), 0u) << out_;
  EXPECT_NE(err_.find("NTUSER.DAT has changes that Windows did not finish writing to it, and it has no "
                      "transaction log that can be used: it is scanned as found"),
            std::string::npos)
      << err_;

  // The log is named in lower case beside an upper-case hive name on a case-sensitive host folder,
  // and the tool still pairs them.
  File("Documents and Settings/ann/ntuser.dat.LOG1", log);
  EXPECT_EQ(Run({"--offline", volume_, "--deep"}), 1) << err_;
  EXPECT_NE(out_.find(kAnnRun), std::string::npos) << out_;
  EXPECT_NE(err_.find(recovered_line), std::string::npos) << err_;

  EXPECT_EQ(Run({"--offline", volume_, "--deep", "--remove"}), 5) << out_ << err_;
  EXPECT_NE(out_.find(std::string("\nremoved\tRegistry Value\t") + kAnnRun + "\n"), std::string::npos) << out_;
  const std::string copies = volume_ + kProgram + "/Hives/";
  std::string kept;
  // The copy of the hive holds the dirty bytes as found, not the recovered ones, and the log is
  // copied beside it under its own ".1" name.
  ASSERT_TRUE(Env::Default()->ReadFileToString(copies + "C_Documents and Settings_ann_NTUSER.DAT.1", &kept));
  EXPECT_TRUE(kept == dirty);
  ASSERT_TRUE(Env::Default()->ReadFileToString(copies + "C_Documents and Settings_ann_NTUSER.DAT.LOG1.1", &kept));
  EXPECT_TRUE(kept == log);

  // Written clean, past the log's entry: read as it is, without AnnRun.
  EXPECT_EQ(Run({"--offline", volume_, "--deep"}), 1) << err_;
  EXPECT_EQ(Count(out_, "AnnRun"), 0u) << out_;
  // No transaction-log message appears after the write, which shows the written hive is no longer
  // dirty.
  EXPECT_EQ(err_.find("transaction log"), std::string::npos) << err_;
}

// Hostile volumes: paths that climb out of the volume, links to host
// folders and files on the way, host paths in the hives, a profile that is a
// link, and the program's own folders as links. Removal and quarantine
// change nothing of the host and carry none of its bytes onto the volume.
TEST_F(QuellixScanTest, NothingOutsideTheVolumeIsReachedFromIt) {
  // A host folder outside the volume. Each case tries to reach it, and its contents are compared
  // before and after.
  const std::string victim = dir_ + "/victim";
  const std::string secret = "HOST-SECRET";
  const std::string kShell = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // on the volume -> host
    std::string bob_folder_value;  // a User Shell Folders value of bob's: "Name=data"
    // A refusal message is expected only where the tool resolves a path through the link or
    // outside the volume.
    bool refusal_said;             // a line names a path refused (a link the walk only lists is not)
  } cases[] = {
      {"Program Files climbs out", {}, "", true},
      {"Local AppData is a link to a host folder",
       {{"Documents and Settings/bob/Local", victim}}, "Local AppData=%USERPROFILE%\\Local", false},
      {"a shell folder names a host path", {}, "AppData=" + victim, true},
      {"a shell folder names a drive the host lacks", {}, "AppData=Q:\\x", false},
      {"a profile folder is a link", {{"Documents and Settings/ann", victim + "/profile"}}, "", true},
      {"a file links to a host file", {{"WINDOWS/evil.dll", victim + "/evil.dll"}}, "", false},
      {"the program's folders are links",
       {{"Program Files/Quellix Free/Quarantine", victim},
        {"Program Files/Quellix Free/Log", victim},
        {"Program Files/Quellix Free/Hives", victim}},
       "",
       false},
  };
  for (const char* mode : {"--remove", "--quarantine"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + mode);
      fs::remove_all(volume_);
      fs::remove_all(victim);
      fs::create_directories(volume_);
      CleaningLayOut();
      Install();
      ASSERT_FALSE(HasFatalFailure());
      scantest::DbBuilder db;
      int spy = db.Threat("Spy");
      // evil.dll is marked in four folders that the hives can redirect, so each redirected folder
      // is a place the cleaning would act on.
      for (const char* item : {"%WinDir%\\evil.dll", "%ProgramFiles%\\evil.dll", "%Local AppData%\\evil.dll",
                               "%AppData%\\evil.dll"})
        db.Item(kSectionB, item, spy);
      db.Item(kSectionE, "AnnRun", spy);
      db.Label("evil", spy);
      ASSERT_TRUE(db.WriteFile(db_));
      // The host's own: files the database names, and a profile with a hive.
      fs::create_directories(victim + "/profile");
      // This host file holds a known marker string. Neither a copy on the volume nor a quarantine
      // file may contain it.
      std::ofstream(victim + "/evil.dll") << secret;
      // The host profile holds a copy of ann's hive, so a profile link pointing there would offer
      // AnnRun from outside the volume.
      fs::copy_file(volume_ + "/Documents and Settings/ann/NTUSER.DAT", victim + "/profile/NTUSER.DAT");
      if (c.name == std::string("Program Files climbs out")) {
        // kKeep keeps the existing hive contents and adds one value to them.
        hivetest::HiveWriter software(volume_ + "/WINDOWS/system32/config/SOFTWARE", hivetest::HiveWriter::kKeep);
        ASSERT_TRUE(software.String("Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                                    "C:\\..\\..\\..\\..\\..\\..\\..\\.." + victim));
        ASSERT_TRUE(software.Commit());
      }
      if (!c.bob_folder_value.empty()) {
        const size_t eq = c.bob_folder_value.find('=');
        hivetest::HiveWriter bob(volume_ + "/Documents and Settings/bob/NTUSER.DAT", hivetest::HiveWriter::kKeep);
        ASSERT_TRUE(bob.String(kShell, c.bob_folder_value.substr(0, eq), c.bob_folder_value.substr(eq + 1), 2));
        ASSERT_TRUE(bob.Commit());
      }
      for (const auto& [on_volume, host] : c.links) {
        // Whatever LayOut put at the link's place is removed first, since create_symlink fails on
        // an existing path.
        fs::remove_all(volume_ + "/" + on_volume);
        fs::create_directories(fs::path(volume_ + "/" + on_volume).parent_path());
        fs::create_symlink(host, volume_ + "/" + on_volume);
      }
      std::map<std::string, std::string> host_before;
      // The host folder's state is taken after the links exist, so it is compared as the tool
      // first finds it.
      for (const auto& entry : fs::recursive_directory_iterator(victim)) {
        std::string bytes;
        Env::Default()->ReadFileToString(entry.path().string(), &bytes);
        host_before[entry.path().string()] = bytes;
      }

      // The exit code is not checked here; only the effects on the host and on the volume's files
      // are.
      Run({"--offline", volume_, "--deep", mode});

      std::map<std::string, std::string> host_after;
      for (const auto& entry : fs::recursive_directory_iterator(victim)) {
        std::string bytes;
        Env::Default()->ReadFileToString(entry.path().string(), &bytes);
        host_after[entry.path().string()] = bytes;
      }
      EXPECT_EQ(host_after, host_before) << out_ << err_;
      // No file of the volume (links are not followed here) holds host bytes.
      for (const auto& entry : fs::recursive_directory_iterator(volume_)) {
        // is_regular_file follows links, so links are skipped first. Without that, a link to the
        // host file would be read as a volume file holding the marker.
        if (entry.is_symlink() || !entry.is_regular_file()) continue;
        std::string bytes;
        Env::Default()->ReadFileToString(entry.path().string(), &bytes);
        EXPECT_EQ(bytes.find(secret), std::string::npos) << entry.path();
      }
      if (c.refusal_said) {
        EXPECT_NE(err_.find("leaves the volume or goes through a link: it is not reached"), std::string::npos)
            << err_;
      }
      // No removal line may name a path in the host folder, whether or not a refusal is printed.
      EXPECT_EQ(out_.find("removed\tFile\t" + victim), std::string::npos) << out_;
    }
  }
}

// --dry-run offline says what the cleaning would do to each finding and
// changes nothing: not the volume, its hives, nor the quarantine folder.
TEST_F(QuellixScanTest, DryRunOfflineReportsAndChangesNothing) {
  struct Case {
    const char* name;
    bool installed;
    std::vector<std::string> args;
    const char* outcome;
  } cases[] = {
      {"remove", true, {"--remove"}, "would-remove"},
      {"quarantine", true, {"--quarantine"}, "would-quarantine"},
      {"quarantine to a folder of the user's", false, {"--quarantine", "--quarantine-dir", dir_ + "/q"},
       "would-quarantine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(volume_);
    fs::create_directories(volume_);
    // The user's quarantine folder is emptied and made for every case, so its emptiness afterwards
    // means nothing was written to it.
    fs::remove_all(dir_ + "/q");
    fs::create_directories(dir_ + "/q");
    CleaningLayOut();
    if (c.installed) Install();
    ASSERT_FALSE(HasFatalFailure());
    const std::map<std::string, std::string> before = Snapshot();
    std::vector<std::string> args = {"--offline", volume_, "--deep", "--dry-run"};
    args.insert(args.end(), c.args.begin(), c.args.end());

    // A dry run exits 1, like a plain scan with findings, and not 5 like a cleaning run.
    EXPECT_EQ(Run(args), 1) << out_ << err_;

    for (const std::string& line :
         {std::string(c.outcome) + "\tRegistry Value\t" + kAnnRun + "\n",
          std::string(c.outcome) + "\tRegistry Key\t" + kBadWare + "\n",
          std::string(c.outcome) + "\tFile\tC:\\WINDOWS\\evil.dll\n",
          std::string("protected\tFile\tC:\\WINDOWS\\system32\\kernel32.dll\ta file Windows needs to start\n")})
      EXPECT_NE(out_.find("\n" + line), std::string::npos) << line << out_;
    // No line starts with an outcome of a real action, in any case.
    for (const char* done : {"removed\t", "quarantined\t", "failed\t"}) EXPECT_EQ(Count(out_, done), 0u) << out_;
    EXPECT_EQ(Snapshot(), before) << "the volume was written";
    EXPECT_TRUE(FilesIn(dir_ + "/q").empty());
  }
}

// Cleaning options that do not fit: exit 2, one line, nothing written.
TEST_F(QuellixScanTest, CleaningOptionsThatDoNotFitWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--offline", "{V}", "--deep", "--remove", "--quarantine"},
       "--remove and --quarantine exclude each other (see quellix-scan --help)"},
      {{"--offline", "{V}", "--deep", "--quarantine-dir", "{V}"},
       "--quarantine-dir goes with --remove or --quarantine (see quellix-scan --help)"},
      {{"--offline", "{V}", "--deep", "--dry-run"},
       "--dry-run goes with --remove or --quarantine (see quellix-scan --help)"},
      {{"--offline", "{V}", "--deep", "--quarantine", "--quarantine-dir"},
       "--quarantine-dir needs a folder (see quellix-scan --help)"},
      {{"--offline", "{V}", "--deep", "--quarantine", "--quarantine-dir", "{V}/boot.ini"},
       "--quarantine-dir {V}/boot.ini is not a folder"},
      {{"--offline", "{V}", "--deep", "--remove"},
       "Quellix Free is not installed on the volume (no Program Files\\Quellix Free\\quellix.exe): give a "
       "folder for the quarantine, the removal log and the copies of the hives with --quarantine-dir DIR; "
       "nothing is removed or quarantined"},
  };
  // The volume is laid out once, without Install. Every case must then fail before writing
  // anything, so a single snapshot serves them all.
  CleaningLayOut();
  ASSERT_FALSE(HasFatalFailure());
  const std::map<std::string, std::string> before = Snapshot();
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), 2) << out_ << err_;
    std::string line = std::string("quellix-scan: ") + c.error + "\n";
    for (size_t at; (at = line.find("{V}")) != std::string::npos;) line.replace(at, 3, volume_);
    // Only the end of standard error is matched, so this line must be the last one the tool
    // printed, whatever warnings came before.
    EXPECT_TRUE(err_.size() >= line.size() && err_.compare(err_.size() - line.size(), line.size(), line) == 0)
        << err_;
    EXPECT_EQ(Snapshot(), before) << "the volume was written";
  }
}

}  // namespace
#endif  // _WIN32
