// The scan driver over a real folder tree: counting and order of the folder
// walk, the size limit, MD5 and heuristic matches, confirmation of withheld
// findings, the process scan and stopping at each stage. The folder scan
// cases run with the files read on the scan thread alone and on a pool of
// workers, and must give the same results.
#include "scan/scan_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include "scan/md5.h"
#include "scan/scan_options.h"
#include "tests/engine/scan_test_util.h"
#include "vault/ignore_list.h"

namespace {

using scantest::DbBuilder;
using scantest::Describe;
using scantest::ForwardingEnv;
using scantest::ScratchFolder;
using scantest::TestPlatform;
using Strings = std::vector<std::string>;

class RecordingHook : public ScanReportHook {
 public:
  void ReportWithheld(const ReportSet& withheld) override {
    ++calls;
    items.clear();
    for (const auto& entry : withheld) items.push_back(entry.second);
  }
  int calls = 0;
  FoundList items;
};

class ScanDriverTest : public ::testing::Test {
 protected:
  ScanDriverTest() : db_(&folders_), platform_(db_.PathVariables()) {}
  ~ScanDriverTest() override {
    SetHeuristicLevelSetting(0);
    options_.Clear();
  }

  void Load() { ASSERT_TRUE(builder_.Load(&db_)) << db_.LastError(); }

  const ThreatRecord* ThreatNamed(const std::string& name) {
    for (const auto& t : db_.Threats()) {
      if (t->name == name) return t;
    }
    return nullptr;
  }

  void Ignore(const std::string& path) {
    ThreatRecord any;
    ignore_.insert(MakeIgnoreEntry(path, kKindFile, any));
  }

  // A scan of the fixture's database, options and platform into found_,
  // reporting to hook_, without the pauses meant for the page.
  ScanSetup Setup(Env* env, int threads) {
    ScanSetup setup;
    setup.database = &db_;
    setup.ignoreList = &ignore_;
    setup.options = &options_;
    setup.platform = &platform_;
    setup.env = env;
    setup.found = &found_;
    setup.reportHook = &hook_;
    setup.pauses = false;
    setup.threads = threads;
    return setup;
  }

  // Runs a whole scan; the status and the withheld findings stay for checks.
  void Scan(int heuristic_level = 0) {
    SetHeuristicLevelSetting(heuristic_level);
    found_.clear();
    driver_ = std::make_unique<ScanDriver>(Setup(Env::Default(), threads_));
    if (stop_before_run_) driver_->RequestStop();
    driver_->Run();
    driver_->CopyStatus(&status_);
  }

  FolderMap folders_;
  CThreatDatabase db_;
  DbBuilder builder_;
  ScratchFolder dir_;
  TestPlatform platform_;
  CIgnoreList ignore_;
  ScanOptions options_;
  FoundList found_;
  RecordingHook hook_;
  std::unique_ptr<ScanDriver> driver_;
  ScanStatus status_;
  bool stop_before_run_ = false;
  int threads_ = 1;  // that read files for their MD5 texts, the scan thread included
};

// The folder scan over 1 thread and over several.
class FolderScanTest : public ScanDriverTest, public ::testing::WithParamInterface<int> {
 protected:
  FolderScanTest() { threads_ = GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Threads, FolderScanTest, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Threads" + std::to_string(info.param);
                         });

TEST_P(FolderScanTest, FolderWalkCountsEveryEntryAndReportsInWalkOrder) {
  int bad = builder_.Threat("Bad");
  builder_.Item(kSectionC, "BadFolder", bad);
  builder_.Item(kSectionB, "evil.exe", bad);
  builder_.Item(kSectionB, "x.dll", bad);
  builder_.Checksum(kSectionB, Md5::HexOf("known payload"), bad);
  Load();
  dir_.Folder("tree\\BadFolder");
  dir_.Folder("tree\\sub");
  dir_.File("tree\\a.txt", "clean");
  dir_.File("tree\\BadFolder\\evil.exe", "x");
  dir_.File("tree\\sub\\renamed.bin", "known payload");
  dir_.File("tree\\sub\\x.DLL", "y");
  std::string tree = dir_.Path("tree");
  options_.folders = {tree};

  Scan();

  EXPECT_EQ(Describe(found_), (Strings{
      "5 Bad " + tree + "\\BadFolder",
      "4 Bad " + tree + "\\BadFolder\\evil.exe",
      "4 Bad " + tree + "\\sub\\renamed.bin",  // by its MD5 text alone
      "4 Bad " + tree + "\\sub\\x.DLL",
      "1 Bad " + tree + "\\sub\\x.DLL",  // a DLL is also an object/DLL
  }));
  // Three folders' entries, each with its "." and "..".
  EXPECT_EQ(status_.totalScanned, 5 + 3 + 4);
  EXPECT_EQ(status_.foldersProcessed, 2);
  EXPECT_EQ(status_.filesProcessed, 4);
  EXPECT_EQ(status_.totalFound, 5);
  EXPECT_EQ(status_.foldersInfected, 1);
  EXPECT_EQ(status_.filesInfected, 4);  // the DLL counts twice
  EXPECT_EQ(status_.totalIgnored, 0);
  EXPECT_EQ(status_.keysProcessed + status_.cookiesProcessed + status_.processesProcessed, 0);
  EXPECT_EQ(status_.state, kScanFinished);
  EXPECT_EQ(status_.currentItem, tree + "\\sub\\x.DLL");
  EXPECT_EQ(hook_.calls, 1);
  EXPECT_TRUE(hook_.items.empty());
}

#ifndef _WIN32
// A drive root as the folder browser gives it ("Q:\\") is walked as "Q:" is:
// one separator in every path, so full-path items below it are found.
TEST_F(ScanDriverTest, DriveRootWithOrWithoutItsBackslash) {
  int bad = builder_.Threat("Bad");
  builder_.Item(kSectionB, dir_.root() + "\\app\\evil.exe", bad);
  builder_.Item(kSectionC, dir_.root() + "\\app", bad);
  Load();
  dir_.Folder("app");
  dir_.File("app\\evil.exe", "x");
  for (const std::string& folder : {dir_.root(), dir_.root() + "\\"}) {
    SCOPED_TRACE(folder);
    options_.folders = {folder};
    Scan();
    EXPECT_EQ(Describe(found_), (Strings{"5 Bad " + dir_.Path("app"), "4 Bad " + dir_.Path("app\\evil.exe")}));
    EXPECT_EQ(status_.currentItem, dir_.Path("app\\evil.exe"));
  }
}
#endif

// Links are listed, looked up and counted as the entries they are, and never
// walked into: a link back to its own folder is one entry, not a loop. A
// root of the options is walked even when it is a link. (The native listing
// shows no links as folders, so a source stands in for Windows' listing.)
class LoopingDirectories : public DirectorySource {
 public:
  // root holds "sub" (a folder) and "back" (a link to root); any path ending
  // in "back" lists as root does.
  explicit LoopingDirectories(std::string root) : root_(std::move(root)) {}
  bool List(const std::string& folder, std::vector<DirEntry>* entries) override {
    entries->clear();
    if (++listings > 50) return false;  // a walk into the loop ends here
    bool looped = folder.size() >= 4 && folder.compare(folder.size() - 4, 4, "back") == 0;
    entries->push_back(DirEntry{".", true, 0, false});
    entries->push_back(DirEntry{"..", true, 0, false});
    if (folder == root_ || looped) {
      entries->push_back(DirEntry{"back", true, 0, true});
      entries->push_back(DirEntry{"sub", true, 0, false});
    }
    return true;
  }
  bool FileSize(const std::string&, uint64_t* size) override {
    *size = 0;
    return false;
  }
  int listings = 0;

 private:
  std::string root_;
};

TEST_F(ScanDriverTest, LinksAreReportedButNotWalkedInto) {
  int bad = builder_.Threat("Bad");
  builder_.Item(kSectionC, "back", bad);
  Load();
  struct {
    const char* why;
    std::string folder;
    Strings found;
    int listings;
  } cases[] = {
      {"a tree with a link loop", "C:\\tree",
       {"5 Bad C:\\tree\\back"}, 2},  // the root and sub
      {"a link named as the root", "C:\\tree\\back",
       {"5 Bad C:\\tree\\back\\back"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    LoopingDirectories directories("C:\\tree");
    platform_.directories_override = &directories;
    options_.folders = {c.folder};
    Scan();
    platform_.directories_override = nullptr;
    EXPECT_EQ(Describe(found_), c.found);
    EXPECT_EQ(directories.listings, c.listings);
    EXPECT_EQ(status_.foldersProcessed, 2);
    EXPECT_EQ(status_.totalScanned, 4 + 2);
  }
}

TEST_P(FolderScanTest, SizeLimitComesBeforeTheIgnoreList) {
  int bad = builder_.Threat("Bad");
  for (const char* name : {"exact.bin", "over.bin", "ignored_exact.bin", "ignored_over.bin"})
    builder_.Item(kSectionB, name, bad);
  Load();
  struct {
    const char* name;
    uint64_t size;
    bool ignored;
  } files[] = {
      {"exact.bin", 3000000, false},
      {"over.bin", 3000001, false},
      {"ignored_exact.bin", 3000000, true},
      {"ignored_over.bin", 3000001, true},
  };
  dir_.Folder("big");
  for (const auto& f : files) {
    dir_.SizedFile(std::string("big\\") + f.name, f.size);
    if (f.ignored) Ignore(dir_.Path(std::string("big\\") + f.name));
  }
  options_.folders = {dir_.Path("big")};

  Scan();

  EXPECT_EQ(Describe(found_), (Strings{"4 Bad " + dir_.Path("big\\exact.bin")}));
  EXPECT_EQ(status_.filesProcessed, 4);
  EXPECT_EQ(status_.totalIgnored, 1);  // the file over the limit is not counted as ignored
}

// A directory source that grows files to a given size once their folder
// has been listed: the walk then holds a size from before the growth.
class GrowingAfterListing : public DirectorySource {
 public:
  GrowingAfterListing(DirectorySource* real, const ScratchFolder* dir) : real_(real), dir_(dir) {}
  bool List(const std::string& folder, std::vector<DirEntry>* entries) override {
    bool ok = real_->List(folder, entries);
    std::lock_guard<std::mutex> lock(mu_);  // workers list folders ahead of the walk
    for (const auto& [relative, size] : growth) std::filesystem::resize_file(dir_->Host(relative), size);
    growth.clear();
    return ok;
  }
  bool FileSize(const std::string& path, uint64_t* size) override {
    return real_->FileSize(path, size);
  }
  std::vector<std::pair<std::string, uint64_t>> growth;

 private:
  DirectorySource* real_;
  const ScratchFolder* dir_;
  std::mutex mu_;
};

TEST_P(FolderScanTest, SpecialFilesAreCountedNeverReadAndEndTheScan) {
  int bad = builder_.Threat("Bad");
  int empty = builder_.Threat("Empty");
  int known = builder_.Threat("Known");
  // Bytes read from a device or a pipe would give the MD5 text of an empty
  // file, or never end; "123" is no checksum of the database.
  builder_.Checksum(kSectionB, Md5::HexOf(""), empty);
  builder_.Checksum(kSectionB, Md5::HexOf("known payload"), known);
  enum Make { kPipe, kLink, kGrows };
  struct {
    const char* name;
    Make make;
    std::string target;  // link target, or the size a growing file reaches
    bool named;          // the database names the path
    bool found;
  } cases[] = {
      // Named pipe without a writer: opening it for reading would wait.
      {"pipe", kPipe, "", true, true},  // found by its path, as any unreadable file
      {"pipe_unnamed", kPipe, "", false, false},
      // Devices behind links: /dev/zero never ends, /dev/null reads as empty.
      {"zero", kLink, "/dev/zero", true, true},
      {"null", kLink, "/dev/null", false, false},
      // A link to a regular file is that file.
      {"linked.bin", kLink, "", false, true},
      // Listed at 5 bytes, longer once read: past the limit it is no file to
      // check, at the limit it still is.
      {"grown_past.bin", kGrows, "3000001", true, false},
      {"grown_to.bin", kGrows, "3000000", true, true},
  };
  GrowingAfterListing directories(platform_.Directories(), &dir_);
  platform_.directories_override = &directories;
  dir_.Folder("special");
  dir_.File("payload.txt", "known payload");
  Strings expected;
  for (const auto& c : cases) {
    std::string relative = std::string("special\\") + c.name;
    if (c.named) builder_.Item(kSectionB, c.name, bad);
    switch (c.make) {
      case kPipe:
        ASSERT_TRUE(dir_.Fifo(relative)) << c.name;
        break;
      case kLink:
        ASSERT_TRUE(dir_.Symlink(c.target.empty() ? "payload.txt" : c.target, relative)) << c.name;
        break;
      case kGrows:
        dir_.File(relative, "small");
        directories.growth.push_back({relative, std::stoull(c.target)});
        break;
    }
    if (c.found) expected.push_back("4 " + std::string(c.named ? "Bad " : "Known ") + dir_.Path(relative));
  }
  Load();
  options_.folders = {dir_.Path("special")};

  Scan();

  // Natively the order is the walk's; Wine lists a Unix folder in its own.
  Strings found = Describe(found_);
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
  EXPECT_EQ(status_.filesProcessed, static_cast<int32_t>(std::size(cases)));
  EXPECT_EQ(status_.totalScanned, static_cast<int32_t>(std::size(cases)) + 2);
  EXPECT_EQ(status_.totalIgnored, 0);
  EXPECT_EQ(status_.state, kScanFinished);
}

TEST_P(FolderScanTest, IgnoredFolderIsCountedAndStillWalked) {
  int bad = builder_.Threat("Bad");
  builder_.Item(kSectionC, "BadFolder", bad);
  builder_.Item(kSectionB, "evil.exe", bad);
  Load();
  dir_.Folder("t\\BadFolder");
  dir_.File("t\\BadFolder\\evil.exe", "x");
  Ignore(dir_.Path("t\\BadFolder"));
  // The list compares the exact bytes' CRC: another letter case is not ignored.
  Ignore(dir_.Path("t\\BadFolder\\EVIL.EXE"));
  options_.folders = {dir_.Path("t")};

  Scan();

  EXPECT_EQ(Describe(found_), (Strings{"4 Bad " + dir_.Path("t\\BadFolder\\evil.exe")}));
  EXPECT_EQ(status_.totalIgnored, 1);
}

TEST_P(FolderScanTest, HeuristicOnlyWhenTheLevelIsNotZero) {
  int known = builder_.Threat("Known");
  builder_.Item(kSectionB, "777.exe", known);
  Load();
  dir_.Folder("h");
  for (const char* name : {"12345.exe", "777.exe", "{Possible Trojan}", "1a.exe", "12345.txt"})
    dir_.File(std::string("h\\") + name, "z");
  options_.folders = {dir_.Path("h")};
  std::string h = dir_.Path("h");

  Scan(0);
  // Off: not even the file named like the heuristic key is reported with
  // the heuristic threat.
  EXPECT_EQ(Describe(found_), (Strings{"4 Known " + h + "\\777.exe"}));

  Scan(1);
  EXPECT_EQ(Describe(found_), (Strings{
      "4 Possible Trojan " + h + "\\12345.exe",
      "4 Known " + h + "\\777.exe",  // a database match wins over the heuristic
      "4 Possible Trojan " + h + "\\{Possible Trojan}",
  }));
}

TEST_P(FolderScanTest, WithheldFindingsFollowTheConfirmingFileInTheirOrder) {
  int stubborn = builder_.Threat("Stubborn", 1);  // never confirmed
  int sneaky = builder_.Threat("Sneaky", 1);
  int another = builder_.Threat("Another", 1);  // never confirmed
  builder_.Item(kSectionE, "Software\\Sneaky\\Loader", sneaky);
  builder_.Item(kSectionE, "Software\\Another", another);
  builder_.Item(kSectionC, "SneakyData", sneaky);
  builder_.Item(kSectionB, "SneakyData\\notes.txt", sneaky);
  builder_.Item(kSectionB, "sneaky.EXE", sneaky);
  builder_.Item(kSectionB, "zlate.txt", sneaky);
  builder_.Item(kSectionC, "StubbornFolder", stubborn);
  Load();
  platform_.registry.SetValue("HKEY_CURRENT_USER\\Software\\Sneaky", "Loader", "x");
  platform_.registry.AddKey("HKEY_CURRENT_USER\\Software\\Another");
  RegKey user = 0;
  ASSERT_TRUE(platform_.registry.Root("HKEY_CURRENT_USER", &user));
  options_.registryRoots.push_back({"HKEY_CURRENT_USER", user, false});
  dir_.Folder("w\\SneakyData");
  dir_.Folder("w\\StubbornFolder");
  dir_.File("w\\SneakyData\\notes.txt", "1");
  dir_.File("w\\SneakyData\\sneaky.EXE", "2");
  dir_.File("w\\SneakyData\\zlate.txt", "3");
  options_.folders = {dir_.Path("w")};
  std::string w = dir_.Path("w");

  Scan();

  EXPECT_EQ(Describe(found_), (Strings{
      "4 Sneaky " + w + "\\SneakyData\\sneaky.EXE",
      "2 Sneaky HKEY_CURRENT_USER\\SOFTWARE\\SNEAKY\\Loader",
      "5 Sneaky " + w + "\\SneakyData",
      "4 Sneaky " + w + "\\SneakyData\\notes.txt",
      "4 Sneaky " + w + "\\SneakyData\\zlate.txt",  // confirmed by now: listed at once
  }));
  EXPECT_EQ(status_.totalFound, 5);
  EXPECT_EQ(status_.keysInfected, 1);
  // Never confirmed: withheld, uncounted, handed to the report by threat
  // (the database's order, not the order found).
  ASSERT_EQ(hook_.calls, 1);
  EXPECT_EQ(Describe(hook_.items), (Strings{
      "5 Stubborn " + w + "\\StubbornFolder",
      "3 Another HKEY_CURRENT_USER\\SOFTWARE\\ANOTHER",
  }));
  EXPECT_EQ(driver_->report_set().size(), 2u);
}

TEST_F(ScanDriverTest, ConfirmingExtensionsAndKinds) {
  struct {
    const char* file;
    bool confirms;
  } cases[] = {{"a.exe", true}, {"a.Dll", true}, {"a.OCX", true}, {"a.com", true},
               {"a.scr", false}, {"exe", false}, {"a.exe.txt", false}};
  for (const auto& c : cases) {
    FolderMap folders;
    CThreatDatabase db(&folders);
    DbBuilder b;
    int t = b.Threat("T", 1);
    ASSERT_TRUE(b.Load(&db));
    const ThreatRecord* threat = db.Threats()[t + 1];
    FoundList found;
    ScanOptions options;
    ScanSetup setup;
    setup.database = &db;
    setup.options = &options;
    setup.found = &found;
    setup.pauses = false;
    ScanDriver driver(setup);
    driver.Report(kKindRegistryKey, "HKEY_CURRENT_USER\\K", threat);
    driver.Report(kKindFile, std::string("C:\\") + c.file, threat);
    size_t listed = c.confirms ? 2 + (c.file == std::string("a.Dll")) : 0;
    EXPECT_EQ(found.size(), listed) << c.file;
    // Once confirmed, anything of the threat is listed; a folder named like
    // an executable never confirms.
    driver.Report(kKindFolder, "C:\\x.exe", threat);
    EXPECT_EQ(found.size(), c.confirms ? listed + 1 : 0u) << c.file;
  }
}

TEST_F(ScanDriverTest, ProcessesConfirmTheirThreatAndIgnoreTheIgnoreList) {
  int proc = builder_.Threat("Proc", 1);
  int by_md5 = builder_.Threat("ByMd5");
  builder_.Item(kSectionB, "proc.exe", proc);
  builder_.Item(kSectionE, "Software\\Procco", proc);
  builder_.Checksum(kSectionB, Md5::HexOf("renamed tool"), by_md5);
  Load();
  dir_.Folder("bin");
  dir_.File("bin\\proc.exe", "p");
  dir_.File("bin\\other.exe", "renamed tool");
  Ignore(dir_.Path("bin\\proc.exe"));
  Ignore("proc.exe");
  platform_.processes = {
      {"system", "", false},  // could not be opened: counted only
      {"proc.exe", dir_.Path("bin\\proc.exe"), true},
      {"other.exe", dir_.Path("bin\\other.exe"), true},
      {"nopath.exe", "", true},  // no psapi.dll: not looked up
  };
  platform_.registry.AddKey("HKEY_CURRENT_USER\\Software\\Procco");
  RegKey user = 0;
  ASSERT_TRUE(platform_.registry.Root("HKEY_CURRENT_USER", &user));
  options_.registryRoots.push_back({"HKEY_CURRENT_USER", user, false});
  options_.scanMemory = true;

  Scan();

  EXPECT_EQ(Describe(found_), (Strings{
      "0 Proc proc.exe",  // by its snapshot name
      "0 ByMd5 other.exe",
      "3 Proc HKEY_CURRENT_USER\\SOFTWARE\\PROCCO",  // confirmed by the process
  }));
  // Each keeps the image that was found, for the removal to end only it.
  EXPECT_EQ(found_[0].image_path, dir_.Path("bin\\proc.exe"));
  EXPECT_EQ(found_[1].image_path, dir_.Path("bin\\other.exe"));
  EXPECT_EQ(status_.processesProcessed, 4);
  EXPECT_EQ(status_.processesInfected, 2);
  EXPECT_EQ(status_.totalIgnored, 0);
  EXPECT_TRUE(hook_.items.empty());
}

TEST_F(ScanDriverTest, Win9xProcessesUseTheSnapshotPath) {
  int proc = builder_.Threat("Proc");
  builder_.Item(kSectionB, "proc.exe", proc);
  Load();
  dir_.File("proc.exe", "p");
  platform_.family = kPlatformWin9x;
  platform_.processes = {{dir_.Path("proc.exe"), "", true}};
  options_.scanMemory = true;
  Scan();
  EXPECT_EQ(Describe(found_), (Strings{"0 Proc " + dir_.Path("proc.exe")}));
}

TEST_P(FolderScanTest, ObserverCopiesTheStatusWhileTheScanRuns) {
  // A checksum, so that the files are read while the status is copied.
  builder_.Checksum(kSectionB, Md5::HexOf("in no file"), builder_.Threat("Unseen"));
  Load();
  for (int d = 0; d < 4; ++d) {
    dir_.Folder("o\\d" + std::to_string(d));
    for (int f = 0; f < 50; ++f)
      dir_.File("o\\d" + std::to_string(d) + "\\f" + std::to_string(f), std::string(f, 'x'));
  }
  options_.folders = {dir_.Path("o")};
  ScanDriver driver(Setup(Env::Default(), threads_));
  std::thread scan([&] { driver.Run(); });
  // As the observer thread does: copies while the counters grow; the item
  // text is always whole.
  ScanStatus copy;
  int32_t last = 0;
  do {
    driver.CopyStatus(&copy);
    EXPECT_GE(copy.totalScanned, last);
    last = copy.totalScanned;
    if (!copy.currentItem.empty()) {
      EXPECT_EQ(copy.currentItem.rfind(dir_.Path("o"), 0), 0u);
    }
  } while (copy.state != kScanFinished);
  scan.join();
  driver.CopyStatus(&copy);
  EXPECT_EQ(copy.totalScanned, 2 + 4 + 4 * 52);
  EXPECT_EQ(copy.filesProcessed, 200);
  EXPECT_EQ(hook_.calls, 1);
}

// A directory source that sets the stop request once a given folder has
// been listed.
class StoppingDirectories : public DirectorySource {
 public:
  StoppingDirectories(DirectorySource* real, std::string folder, ScanDriver** driver)
      : real_(real), folder_(std::move(folder)), driver_(driver) {}
  bool List(const std::string& folder, std::vector<DirEntry>* entries) override {
    bool ok = real_->List(folder, entries);
    if (folder == folder_) (*driver_)->RequestStop();
    return ok;
  }
  bool FileSize(const std::string& path, uint64_t* size) override {
    return real_->FileSize(path, size);
  }

 private:
  DirectorySource* real_;
  std::string folder_;
  ScanDriver** driver_;
};

// An Env that sets the stop request when a given file is opened (for its
// MD5 text).
class StoppingEnv : public ForwardingEnv {
 public:
  StoppingEnv(std::string path, ScanDriver** driver) : path_(std::move(path)), driver_(driver) {}
  std::unique_ptr<SequentialFile> OpenSequential(const std::string& path) override {
    if (path == path_) (*driver_)->RequestStop();
    return target()->OpenSequential(path);
  }

 private:
  std::string path_;
  ScanDriver** driver_;
};

// A registry that sets the stop request when a value of a given key is
// enumerated.
class StoppingRegistry : public MemoryRegistry {
 public:
  explicit StoppingRegistry(ScanDriver** driver) : driver_(driver) {}
  bool EnumValue(RegKey key, uint32_t index, std::string* name) override {
    bool ok = MemoryRegistry::EnumValue(key, index, name);
    if (ok && *name == "StopHere") (*driver_)->RequestStop();
    return ok;
  }

 private:
  ScanDriver** driver_;
};

TEST_P(FolderScanTest, StopAtEachStage) {
  int bad = builder_.Threat("Bad", 1);
  builder_.Item(kSectionC, "BadFolder", bad);
  builder_.Item(kSectionE, "After", bad);
  Load();
  dir_.Folder("s\\BadFolder");
  dir_.Folder("s\\later");
  dir_.File("s\\later\\f.txt", "f");

  dir_.File("a.exe", "a");
  enum Stage { kBeforeRun, kSnapshot, kProcesses, kRegistry, kFolders };
  struct {
    const char* name;
    Stage stage;
    int processes, keys, scanned, folders;
  } cases[] = {
      // Nothing is examined once the stop request is set before the run.
      {"before the run", kBeforeRun, 0, 0, 0, 0},
      // The process scan tests before each process: a request after the
      // snapshot examines none ...
      {"snapshot", kSnapshot, 0, 0, 0, 0},
      // ... and a request while the first one is hashed examines no other;
      // then nothing else is examined.
      {"processes", kProcesses, 1, 0, 0, 0},
      // Key Q, its sub-tree Q\Sub, then the value that set the request;
      // not the value after it, and no folder.
      {"registry", kRegistry, 3, 3, 3, 0},
      // All four registry names; in s: ".", "..", BadFolder with its two
      // dot entries, later; the listing of later was taken but none of its
      // entries is examined.
      {"folders", kFolders, 3, 4, 4 + 6, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScanDriver* current = nullptr;
    StoppingRegistry registry(&current);
    registry.AddKey("HKEY_CURRENT_USER\\Software\\Q\\Sub");
    registry.SetValue("HKEY_CURRENT_USER\\Software\\Q",
                      c.stage == kRegistry ? "StopHere" : "Before", "1");
    registry.SetValue("HKEY_CURRENT_USER\\Software\\Q", "After", "1");
    std::unique_ptr<ScanPlatform> real = NewPlatformScanPlatform(db_.PathVariables());
    StoppingDirectories directories(real->Directories(),
                                    c.stage == kFolders ? dir_.Path("s\\later") : "-", &current);
    platform_.registry_override = &registry;
    platform_.directories_override = &directories;
    platform_.processes = {
        {"a.exe", dir_.Path("a.exe"), true}, {"b.exe", "", true}, {"c.exe", "", false}};
    platform_.on_snapshot = [&] {
      if (c.stage == kSnapshot) current->RequestStop();
    };
    StoppingEnv env(c.stage == kProcesses ? dir_.Path("a.exe") : "-", &current);
    RegKey root = 0;
    bool owned = false;
    ASSERT_TRUE(OpenRegistryPath(&registry, "HKEY_CURRENT_USER\\Software\\Q", &root, &owned));
    options_.Clear();
    options_.scanMemory = true;
    options_.scanCookies = true;
    options_.registryRoots.push_back({"HKEY_CURRENT_USER\\Software\\Q", root, false});
    options_.folders = {dir_.Path("s")};
    hook_.calls = 0;
    found_.clear();
    ScanDriver driver(Setup(&env, threads_));
    current = &driver;
    if (c.stage == kBeforeRun) driver.RequestStop();

    driver.Run();
    driver.CopyStatus(&status_);
    registry.Close(root);

    EXPECT_EQ(status_.state, kScanFinished);
    EXPECT_EQ(hook_.calls, 0);  // a stopped scan runs no end-of-scan report
    EXPECT_EQ(status_.processesProcessed, c.processes);
    EXPECT_EQ(status_.keysProcessed, c.keys);
    EXPECT_EQ(status_.cookiesProcessed, 0);
    EXPECT_EQ(status_.totalScanned, c.scanned);
    EXPECT_EQ(status_.foldersProcessed, c.folders);
    EXPECT_EQ(registry.OpenKeys(), 0);  // every key the walk opened is closed
    platform_.registry_override = nullptr;
    platform_.directories_override = nullptr;
    platform_.on_snapshot = nullptr;
  }
}

// An Env that notes every file opened for reading (from any thread), and
// whether the scan's stop request was already set when the open began.
class RecordingEnv : public ForwardingEnv {
 public:
  std::unique_ptr<SequentialFile> OpenSequential(const std::string& path) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      opened_.push_back(path);
      if (driver != nullptr && driver->StopRequested()) ++opened_after_stop_;
    }
    return target()->OpenSequential(path);
  }

  Strings Opened() {
    std::lock_guard<std::mutex> lock(mu_);
    Strings sorted = opened_;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }
  int OpenedAfterStop() {
    std::lock_guard<std::mutex> lock(mu_);
    return opened_after_stop_;
  }

  const ScanDriver* driver = nullptr;

 private:
  std::mutex mu_;
  Strings opened_;
  int opened_after_stop_ = 0;
};

// A file is read only when its MD5 text can decide its look-up: the checksum
// map holds something, or an entry under the file's name carries a checksum
// (which a file with a text of its own can then never match by path).
TEST_P(FolderScanTest, FilesAreReadOnlyWhenAChecksumCanDecide) {
  enum Checksums { kNone, kOnAnEntry, kInTheMap };
  struct {
    const char* name;
    Checksums checksums;
    Strings read;  // relative to the tree
    Strings found;
  } cases[] = {
      {"no checksums", kNone, {}, {"4 Named a.txt"}},
      // tool.exe in any folder and letter case; its text is no checksum the
      // entry accepts, so it is not found.
      {"on an entry", kOnAnEntry, {"sub\\TOOL.EXE", "tool.exe"}, {"4 Named a.txt"}},
      {"in the map", kInTheMap, {"a.txt", "sub\\TOOL.EXE", "tool.exe"},
       {"4 Named a.txt", "4 Known sub\\TOOL.EXE"}},
  };
  dir_.Folder("t\\sub");
  dir_.File("t\\a.txt", "a");
  dir_.File("t\\tool.exe", "first tool");
  dir_.File("t\\sub\\TOOL.EXE", "second tool");
  dir_.SizedFile("t\\big.bin", 3000001);  // over the limit: never read
  dir_.File("t\\skipped.txt", "s");
  Ignore(dir_.Path("t\\skipped.txt"));    // ignored: never read
  std::string t = dir_.Path("t");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DbBuilder builder;
    int named = builder.Threat("Named");
    int known = builder.Threat("Known");
    builder.Item(kSectionB, "a.txt", named);
    if (c.checksums == kOnAnEntry) builder.Item(kSectionB, "tool.exe", known, Md5::HexOf("first tool"));
    if (c.checksums == kInTheMap) builder.Checksum(kSectionB, Md5::HexOf("second tool"), known);
    ASSERT_TRUE(builder.Load(&db_)) << db_.LastError();
    RecordingEnv env;
    options_.folders = {t};
    found_.clear();
    ScanDriver driver(Setup(&env, threads_));
    driver.Run();
    driver.CopyStatus(&status_);

    Strings read, found;
    for (const std::string& r : c.read) read.push_back(t + "\\" + r);
    for (const std::string& f : c.found) {
      size_t space = f.find(' ', 2);
      found.push_back(f.substr(0, space + 1) + t + "\\" + f.substr(space + 1));
    }
    EXPECT_EQ(env.Opened(), read);
    EXPECT_EQ(Describe(found_), found);
    EXPECT_EQ(status_.filesProcessed, 5);
    EXPECT_EQ(status_.totalIgnored, 1);
  }
}

// A directory source that counts the listings of each folder, from any thread.
class CountingDirectories : public DirectorySource {
 public:
  explicit CountingDirectories(DirectorySource* real) : real_(real) {}
  bool List(const std::string& folder, std::vector<DirEntry>* entries) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      ++listings_[folder];
    }
    return real_->List(folder, entries);
  }
  bool FileSize(const std::string& path, uint64_t* size) override { return real_->FileSize(path, size); }
  std::map<std::string, int> Listings() {
    std::lock_guard<std::mutex> lock(mu_);
    return listings_;
  }

 private:
  DirectorySource* real_;
  std::mutex mu_;
  std::map<std::string, int> listings_;
};

// With workers the folders are listed ahead of the walk; each is still
// listed once, and the walk goes by that listing.
TEST_P(FolderScanTest, EachFolderIsListedOnce) {
  int bad = builder_.Threat("Bad");
  builder_.Checksum(kSectionB, Md5::HexOf("known payload"), bad);
  Load();
  for (int d = 0; d < 5; ++d) {
    for (int e = 0; e < 3; ++e) {
      std::string folder = "t\\d" + std::to_string(d) + "\\e" + std::to_string(e);
      dir_.Folder(folder);
      dir_.File(folder + "\\f.bin", d == 3 && e == 1 ? "known payload" : "other");
    }
  }
  std::unique_ptr<ScanPlatform> real = NewPlatformScanPlatform(db_.PathVariables());
  CountingDirectories directories(real->Directories());
  platform_.directories_override = &directories;
  options_.folders = {dir_.Path("t")};

  Scan();
  platform_.directories_override = nullptr;

  std::map<std::string, int> listings = directories.Listings();
  EXPECT_EQ(listings.size(), 1u + 5 + 15);
  for (const auto& [folder, count] : listings) EXPECT_EQ(count, 1) << folder;
  EXPECT_EQ(Describe(found_), (Strings{"4 Bad " + dir_.Path("t\\d3\\e1\\f.bin")}));
  EXPECT_EQ(status_.foldersProcessed, 5 + 15);
  EXPECT_EQ(status_.filesProcessed, 15);
}

// A stop requested while the workers read ahead (when one of them, or the
// walk, lists s\b) ends the scan at the walk's next entry: the findings are
// those of the scan without a stop up to that point, in its order, nothing
// is reported at the end, and no worker starts on a file once the stop is
// requested (beyond the files the workers were about to start). On the scan
// thread alone the stop comes when the walk enters b, so it ends there.
TEST_P(FolderScanTest, StopWhileTheWorkersReadAhead) {
  int known = builder_.Threat("Known");
  builder_.Checksum(kSectionB, Md5::HexOf("known payload"), known);
  for (int i = 0; i < 40; ++i) builder_.Checksum(kSectionB, Md5::HexOf("z" + std::to_string(i)), known);
  Load();
  dir_.Folder("s\\a");
  dir_.Folder("s\\b");
  for (int i = 0; i < 10; ++i)
    dir_.File("s\\a\\a" + std::to_string(i), i == 3 ? "known payload" : std::string(100000, 'a' + i));
  dir_.File("s\\b\\x.bin", "known payload");
  // Files of s itself, listed with s and so read ahead while a and b are walked.
  for (int i = 0; i < 40; ++i) dir_.File("s\\z" + std::to_string(i) + ".bin", std::string(200000, 'z'));
  options_.folders = {dir_.Path("s")};

  struct Result {
    Strings found;
    ScanStatus status;
    int opened_after_stop;
  };
  auto scan = [&](int threads, const std::string& stop_folder) {
    ScanDriver* current = nullptr;
    std::unique_ptr<ScanPlatform> real = NewPlatformScanPlatform(db_.PathVariables());
    StoppingDirectories directories(real->Directories(), stop_folder, &current);
    platform_.directories_override = &directories;
    RecordingEnv env;
    found_.clear();
    hook_.calls = 0;
    ScanDriver driver(Setup(&env, threads));
    current = &driver;
    env.driver = &driver;
    driver.Run();  // returns only once every worker has ended
    Result r;
    r.found = Describe(found_);
    driver.CopyStatus(&r.status);
    r.opened_after_stop = env.OpenedAfterStop();
    platform_.directories_override = nullptr;
    return r;
  };

  Result whole = scan(1, "-");
  Result alone = scan(1, dir_.Path("s\\b"));
  Result pooled = scan(threads_, dir_.Path("s\\b"));

  EXPECT_EQ(whole.found, (Strings{"4 Known " + dir_.Path("s\\a\\a3"), "4 Known " + dir_.Path("s\\b\\x.bin")}));
  EXPECT_EQ(alone.found, (Strings{"4 Known " + dir_.Path("s\\a\\a3")}));
  EXPECT_EQ(alone.status.foldersProcessed, 2);  // a and b; the walk ended in b
  EXPECT_EQ(alone.opened_after_stop, 0);
  // Pooled, s\b is listed ahead of the walk, so the stop may come earlier;
  // what was found up to it is the whole scan's, in its order.
  ASSERT_LT(pooled.found.size(), whole.found.size());
  EXPECT_TRUE(std::equal(pooled.found.begin(), pooled.found.end(), whole.found.begin()));
  EXPECT_LE(pooled.status.filesProcessed, alone.status.filesProcessed);
  EXPECT_EQ(pooled.status.state, kScanFinished);
  EXPECT_EQ(hook_.calls, 0);
  EXPECT_LE(pooled.opened_after_stop, threads_ - 1);
}

// A directory source that, once a given folder is listed, takes one file
// away and leaves another that can no longer be read: natively it becomes a
// named pipe, which is never opened; under Windows another handle holds it
// without read sharing.
class ChangingAfterListing : public DirectorySource {
 public:
  ChangingAfterListing(DirectorySource* real, const ScratchFolder* dir) : real_(real), dir_(dir) {}
  ~ChangingAfterListing() override {
#ifdef _WIN32
    if (held_ != INVALID_HANDLE_VALUE) CloseHandle(held_);
#endif
  }
  bool List(const std::string& folder, std::vector<DirEntry>* entries) override {
    bool ok = real_->List(folder, entries);
    if (folder == dir_->Path("v")) {
      std::filesystem::remove(dir_->Host("v\\gone.bin"));
#ifdef _WIN32
      held_ = CreateFileA(dir_->Host("v\\locked.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
      changed = held_ != INVALID_HANDLE_VALUE;
#else
      std::filesystem::remove(dir_->Host("v\\locked.bin"));
      changed = mkfifo(dir_->Host("v\\locked.bin").c_str(), 0644) == 0;
#endif
    }
    return ok;
  }
  bool FileSize(const std::string& path, uint64_t* size) override {
    return real_->FileSize(path, size);
  }
  bool changed = false;

 private:
  DirectorySource* real_;
  const ScratchFolder* dir_;
#ifdef _WIN32
  HANDLE held_ = INVALID_HANDLE_VALUE;
#endif
};

TEST_P(FolderScanTest, FilesGoneOrUnreadableBeforeTheyAreRead) {
  int known = builder_.Threat("Known");
  int named = builder_.Threat("Named");
  for (const char* content : {"gone", "locked", "kept"})
    builder_.Checksum(kSectionB, Md5::HexOf(content), known);
  builder_.Item(kSectionB, "locked.bin", named);  // by path: found whatever its text
  builder_.Item(kSectionB, "gone.bin", named);
  Load();
  dir_.Folder("v");
  dir_.File("v\\gone.bin", "gone");
  dir_.File("v\\kept.bin", "kept");
  dir_.File("v\\locked.bin", "locked");
  ChangingAfterListing directories(platform_.Directories(), &dir_);
  platform_.directories_override = &directories;
  options_.folders = {dir_.Path("v")};

  Scan();
  platform_.directories_override = nullptr;
#ifndef _WIN32
  std::filesystem::remove(dir_.Host("v\\locked.bin"));  // the pipe
#endif

  ASSERT_TRUE(directories.changed);
  // Their texts are the failure text "123", so neither is found by its old
  // checksum; both are still found by path, as the lone scan thread finds
  // them.
  Strings found = Describe(found_);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (Strings{"4 Known " + dir_.Path("v\\kept.bin"), "4 Named " + dir_.Path("v\\gone.bin"),
                            "4 Named " + dir_.Path("v\\locked.bin")}));
  EXPECT_EQ(status_.filesProcessed, 3);
}

}  // namespace
