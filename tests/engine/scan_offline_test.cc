// A Windows volume scanned while its Windows does not run: the registry from
// hive files that the tests write, the folder variables from the hives, and
// hives damaged on purpose. Native only: the hives are read through libhivex.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "base/posix/drive_map.h"
#include "scan/option_builder.h"
#include "scan/posix/offline_volume.h"
#include "scan/posix/posix_scan_platform.h"
#include "scan/scan_driver.h"
#include "scan/scan_options.h"
#include "tests/engine/hive_fixture.h"
#include "tests/engine/scan_test_util.h"

namespace {

namespace fs = std::filesystem;

const char kSid[] = "S-1-5-21-1-2-3-1000";
const char kBob[] = "C:\\Documents and Settings\\bob";

enum Hive { kSoftware, kSystem, kUser };

struct Setting {
  Hive hive;
  const char* key;
  const char* value;  // nullptr: the key alone
  int type;
  const char* data;
};

// One registry as a Windows XP machine with one user has it.
const Setting kRegistry[] = {
    {kSoftware, "Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", 1, "C:\\Program Files"},
    {kSoftware, "Microsoft\\Windows\\CurrentVersion", "CommonFilesDir", 1,
     "C:\\Program Files\\Common Files"},
    {kSoftware, "Microsoft\\Windows\\CurrentVersion\\Run", "Updater", 1, "C:\\x.exe"},
    {kSoftware, "Microsoft\\Windows\\CurrentVersion\\Run", "", 1, "default"},
    {kSoftware, "Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Common AppData", 1,
     "C:\\Documents and Settings\\All Users\\Application Data"},
    {kSoftware, "Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-18",
     "ProfileImagePath", 2, "%SystemRoot%\\system32\\config\\systemprofile"},
    {kSoftware, "Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-1-2-3-1000",
     "ProfileImagePath", 2, "%SystemDrive%\\Documents and Settings\\bob"},
    {kSoftware, "Classes\\CLSID\\{BAD-1}", "", 1, "machine"},
    {kSoftware, "Classes\\CLSID\\{GOOD-1}\\InprocServer32", "", 1, "good.dll"},
    {kSoftware, "Classes\\.bad", nullptr, 0, nullptr},
    {kSoftware, "Vendor\\Classes\\Hidden", nullptr, 0, nullptr},  // never entered
    {kSystem, "Select", "Current", 4, "\x01"},
    {kSystem, "ControlSet001\\Services\\EvilSvc", "ImagePath", 2, "%SystemRoot%\\evil.sys"},
    {kSystem, "ControlSet002\\Services\\Old", nullptr, 0, nullptr},
    {kUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "SpyRun", 1, "spy.exe"},
    {kUser, "Software\\BadWare\\Settings", "On", 4, "\x01"},
    {kUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", "AppData",
     2, "%USERPROFILE%\\Application Data"},
    {kUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
     "Personal", 2, "%HOMEDRIVE%%HOMEPATH%\\My Documents"},
    {kUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
     "Local AppData", 2, "%USERPROFILE%\\Local Settings\\Application Data"},
    {kUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "AppData", 1,
     "C:\\Stale"},
    {kUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Desktop", 1,
     "C:\\Documents and Settings\\bob\\Desktop"},
    {kUser, "Software\\Classes\\CLSID\\{USER-2}", "", 1, "user"},
    {kUser, "Software\\Classes\\CLSID\\{GOOD-1}\\Extra", nullptr, 0, nullptr},
};

// What the running system's Shell Folders would hold for bob.
const char* const kLiveSlots[] = {
    "WinDir=C:\\WINDOWS",
    "SysDir=C:\\WINDOWS\\system32",
    "ProgramFiles=C:\\Program Files",
    "CommonFiles=C:\\Program Files\\Common Files",
    "Common AppData=C:\\Documents and Settings\\All Users\\Application Data",
    "AppData=C:\\Documents and Settings\\bob\\Application Data",
    "Personal=C:\\Documents and Settings\\bob\\My Documents",
    "Local AppData=C:\\Documents and Settings\\bob\\Local Settings\\Application Data",
    "Desktop=C:\\Documents and Settings\\bob\\Desktop",
};

std::string Data(const Setting& s) {
  if (s.type == 4) return std::string(s.data, 1) + std::string(3, '\0');
  return s.data;
}

// A scratch volume laid out as a Windows system drive, mapped as C: while
// the test runs.
class VolumeTest : public testing::Test {
 protected:
  VolumeTest() {
    char pattern[] = "/tmp/qxvolumeXXXXXX";
    root_ = mkdtemp(pattern);
    ProcessDriveMap().Add('C', root_);
  }
  ~VolumeTest() override {
    ProcessDriveMap().Remove('C');
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  std::string Host(const std::string& relative) const { return root_ + "/" + relative; }
  void File(const std::string& relative, const std::string& content = "x") {
    fs::create_directories(fs::path(Host(relative)).parent_path());
    std::ofstream(Host(relative), std::ios::binary) << content;
  }

  // The hives of kRegistry, the files that the database names, and the same
  // registry in memory as the running system shows it.
  void LayOut(MemoryRegistry* live) {
    fs::create_directories(Host("WINDOWS/system32/config"));
    fs::create_directories(Host("Documents and Settings/bob"));
    hivetest::HiveWriter software(Host("WINDOWS/system32/config/software"));
    hivetest::HiveWriter system(Host("WINDOWS/system32/config/SYSTEM"));
    hivetest::HiveWriter user(Host("Documents and Settings/bob/ntuser.dat"));
    ASSERT_TRUE(software.ok() && system.ok() && user.ok());
    hivetest::HiveWriter* writers[] = {&software, &system, &user};
    for (const Setting& s : kRegistry) {
      std::vector<std::string> places;
      std::string key = s.key;
      if (s.hive == kSoftware) places.push_back("HKEY_LOCAL_MACHINE\\SOFTWARE\\" + key);
      if (s.hive == kSystem) places.push_back("HKEY_LOCAL_MACHINE\\SYSTEM\\" + key);
      if (s.hive == kUser) places.push_back("HKEY_CURRENT_USER\\" + key);
      if (s.hive == kSoftware && key.rfind("Classes\\", 0) == 0)
        places.push_back("HKEY_CLASSES_ROOT\\" + key.substr(8));
      if (s.hive == kUser && key.rfind("Software\\Classes\\", 0) == 0)
        places.push_back("HKEY_CLASSES_ROOT\\" + key.substr(17));
      hivetest::HiveWriter* w = writers[s.hive];
      if (s.value == nullptr) {
        ASSERT_NE(w->Key(key), 0u) << key;
        for (const std::string& p : places) live->AddKey(p);
      } else {
        ASSERT_TRUE(s.type == 4 ? w->Dword(key, s.value, s.data[0])
                                : w->String(key, s.value, s.data, s.type))
            << key;
        for (const std::string& p : places) live->SetValue(p, s.value, Data(s));
      }
    }
    // The running system's link to the control set that Select names,
    // listed after the stored keys.
    live->SetValue("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\EvilSvc", "ImagePath",
                   "x");
    ASSERT_TRUE(software.Commit() && system.Commit() && user.Commit());

    File("WINDOWS/evil.dll");
    File("Program Files/Bad/bad.exe");
    File("Documents and Settings/bob/Application Data/Evil/spy.exe");
    File("Documents and Settings/bob/Local Settings/Application Data/x.exe");
    File("Documents and Settings/bob/My Documents/doc.exe");
    File("Documents and Settings/bob/Desktop/desk.exe");
  }

  static void Items(scantest::DbBuilder* b) {
    int spy = b->Threat("Spy");
    for (const char* key : {"Updater", "SpyRun", "{BAD-1}", "{USER-2}", "SOFTWARE\\BADWARE",
                            "SERVICES\\EVILSVC", "HIDDEN"})
      b->Item(kSectionE, key, spy);
    for (const char* file : {"%WinDir%\\evil.dll", "%ProgramFiles%\\Bad\\bad.exe",
                             "%AppData%\\Evil\\spy.exe", "%Local AppData%\\x.exe",
                             "%Personal%\\doc.exe", "%Desktop%\\desk.exe"})
      b->Item(kSectionB, file, spy);
  }

  struct Result {
    std::vector<std::string> found;  // sorted
    std::vector<int32_t> counters;
  };

  static Result Scan(CThreatDatabase* db, RegistrySource* registry, bool deep) {
    std::unique_ptr<ScanPlatform> platform = NewPosixScanPlatform(db->PathVariables(), registry);
    ScanOptions options;
    if (deep) {
      BuildDeepOptions(platform.get(), &options);
    } else {
      BuildExpressOptions(platform.get(), &options);
    }
    options.scanMemory = false;
    options.scanCookies = false;
    FoundList found;
    ScanSetup setup;
    setup.database = db;
    setup.options = &options;
    setup.platform = platform.get();
    setup.env = Env::Default();
    setup.found = &found;
    setup.pauses = false;
    setup.threads = 1;
    ScanDriver driver(setup);
    driver.Run();
    ScanStatus status;
    driver.CopyStatus(&status);
    options.Clear();
    Result r;
    r.found = scantest::Describe(found);
    std::sort(r.found.begin(), r.found.end());
    for (int i = 0; i < kScanCounterCount; ++i) r.counters.push_back(ScanCounterValue(status, i));
    return r;
  }

  std::string root_;
};

TEST_F(VolumeTest, FindsWhatTheRunningSystemWouldFind) {
  MemoryRegistry live;
  LayOut(&live);
  ASSERT_FALSE(HasFatalFailure());
  std::vector<std::string> problems;
  std::string error;
  std::unique_ptr<OfflineVolume> volume = OfflineVolume::Open(root_, &problems, &error);
  ASSERT_TRUE(volume) << error;
  EXPECT_TRUE(problems.empty()) << problems[0];
  EXPECT_EQ(volume->WindowsFolder(), "C:\\WINDOWS");
  ASSERT_EQ(volume->Profiles().size(), 1u);  // the system's own profile is left out
  EXPECT_EQ(volume->Profiles()[0].name, "bob");
  EXPECT_EQ(volume->Profiles()[0].sid, kSid);
  EXPECT_EQ(volume->Profiles()[0].folder, kBob);

  scantest::DbBuilder builder;
  Items(&builder);
  std::unique_ptr<FolderSource> folders = volume->Folders(0, true);
  CThreatDatabase offline_db(folders.get());
  ASSERT_TRUE(builder.Load(&offline_db));
  FolderMap live_folders;
  std::string slot_error;
  for (const char* slot : kLiveSlots) ASSERT_TRUE(live_folders.SetPair(slot, &slot_error));
  CThreatDatabase live_db(&live_folders);
  ASSERT_TRUE(builder.Load(&live_db));
  for (int slot = 0; slot < kPathSlotCount; ++slot) {
    EXPECT_EQ(offline_db.PathVariables().Slot(static_cast<PathSlot>(slot)),
              live_db.PathVariables().Slot(static_cast<PathSlot>(slot)))
        << "slot " << slot;
  }

  for (bool deep : {false, true}) {
    SCOPED_TRACE(deep ? "deep" : "express");
    Result offline = Scan(&offline_db, volume->Registry(), deep);
    Result running = Scan(&live_db, &live, deep);
    EXPECT_EQ(offline.found, running.found);
    EXPECT_EQ(offline.counters, running.counters);
    auto has = [&](const std::string& line) {
      return std::find(offline.found.begin(), offline.found.end(), line) != offline.found.end();
    };
    EXPECT_TRUE(has("2 Spy HKEY_CURRENT_USER\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN\\SpyRun"));
    EXPECT_TRUE(has("3 Spy HKEY_CLASSES_ROOT\\CLSID\\{USER-2}"));
    EXPECT_TRUE(has("3 Spy HKEY_CLASSES_ROOT\\CLSID\\{BAD-1}"));
    EXPECT_TRUE(has("4 Spy C:\\WINDOWS\\evil.dll"));
    EXPECT_TRUE(has("4 Spy C:\\Documents and Settings\\bob\\My Documents\\doc.exe"));
    EXPECT_EQ(has("3 Spy HKEY_LOCAL_MACHINE\\SYSTEM\\CURRENTCONTROLSET\\SERVICES\\EVILSVC"), deep);
    EXPECT_EQ(has("3 Spy HKEY_CURRENT_USER\\SOFTWARE\\BADWARE"), deep);
  }
  EXPECT_TRUE(volume->DamageLines().empty());
}

// A 64-bit volume: the SOFTWARE hive's Wow6432Node is the 32-bit view and
// SysWOW64 and Program Files (x86) its 32-bit folders. Express walks both
// Run keys and both program files folders, Deep finds the same, and the
// program files and system variables stand for both folders; each finding
// comes once, under its own name.
TEST_F(VolumeTest, A64BitVolumeIsScannedInBothViews) {
  fs::create_directories(Host("Windows/System32/config"));
  fs::create_directories(Host("Windows/SysWOW64"));
  {
    hivetest::HiveWriter software(Host("Windows/System32/config/SOFTWARE"));
    ASSERT_TRUE(software.ok());
    const std::string current = "Microsoft\\Windows\\CurrentVersion";
    for (const char* view : {"", "Wow6432Node\\"}) {
      const bool native = *view == 0;
      ASSERT_TRUE(software.String(view + current, "ProgramFilesDir",
                                  native ? "C:\\Program Files" : "C:\\Program Files (x86)", 1));
      ASSERT_TRUE(software.String(view + current + "\\Run", native ? "Pest64Run" : "Pest32Run", "x.exe", 1));
    }
    ASSERT_TRUE(software.Commit());
  }
  File("Windows/System32/pest64.dll");
  File("Windows/SysWOW64/pest32.dll");
  File("Program Files/P64/a.exe");
  File("Program Files (x86)/P32/b.exe");

  std::vector<std::string> problems;
  std::string error;
  std::unique_ptr<OfflineVolume> volume = OfflineVolume::Open(root_, &problems, &error);
  ASSERT_TRUE(volume) << error;
  scantest::DbBuilder builder;
  int pest = builder.Threat("Pest");
  for (const char* key : {"Pest64Run", "Pest32Run"}) builder.Item(kSectionE, key, pest);
  for (const char* file : {"%SysDir%\\pest64.dll", "%SysDir%\\pest32.dll", "%ProgramFilesDir%\\P64\\a.exe",
                           "%ProgramFilesDir%\\P32\\b.exe"})
    builder.Item(kSectionB, file, pest);
  std::unique_ptr<FolderSource> folders = volume->Folders(-1, true);
  CThreatDatabase db(folders.get());
  ASSERT_TRUE(builder.Load(&db));
  EXPECT_EQ(db.PathVariables().OtherViewSlot(kSlotSystem), "C:\\Windows\\SysWOW64");
  EXPECT_EQ(db.PathVariables().OtherViewSlot(kSlotProgramFiles), "C:\\Program Files (x86)");

  const std::vector<std::string> expected = {
      "1 Pest C:\\Windows\\SysWOW64\\pest32.dll",
      "1 Pest C:\\Windows\\System32\\pest64.dll",
      "2 Pest HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN\\Pest64Run",
      "2 Pest HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432NODE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN\\Pest32Run",
      "4 Pest C:\\Program Files (x86)\\P32\\b.exe",
      "4 Pest C:\\Program Files\\P64\\a.exe",
      "4 Pest C:\\Windows\\SysWOW64\\pest32.dll",
      "4 Pest C:\\Windows\\System32\\pest64.dll",
  };
  for (bool deep : {false, true}) {
    SCOPED_TRACE(deep ? "deep" : "express");
    EXPECT_EQ(Scan(&db, volume->Registry(), deep).found, expected);
  }
}

// Hives damaged on purpose: each is read to its end in linear time and
// without a fault, what is sound in it is scanned, and its damage is named.
class HostileHiveTest : public testing::Test {
 protected:
  HostileHiveTest() {
    char pattern[] = "/tmp/qxhiveXXXXXX";
    dir_ = mkdtemp(pattern);
  }
  ~HostileHiveTest() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // A hive with keys A\B\C and D, each with a value, as bytes; *nodes gets
  // the file offsets of A, B, C, D and the root.
  std::string Sound(std::map<std::string, size_t>* nodes) {
    std::string path = dir_ + "/sound";
    {
      hivetest::HiveWriter w(path);
      EXPECT_TRUE(w.ok());
      for (const char* key : {"A\\B\\C", "D"}) w.String(key, "v", "x");
      w.String("A", "v", "x");
      w.String("A\\B", "v", "x");
      EXPECT_TRUE(w.Commit());
    }
    hive_h* h = hivex_open(path.c_str(), 0);
    EXPECT_NE(h, nullptr);
    size_t root = hivex_root(h);
    (*nodes)["root"] = root;
    (*nodes)["A"] = hivex_node_get_child(h, root, "A");
    (*nodes)["D"] = hivex_node_get_child(h, root, "D");
    (*nodes)["B"] = hivex_node_get_child(h, (*nodes)["A"], "B");
    (*nodes)["C"] = hivex_node_get_child(h, (*nodes)["B"], "C");
    hivex_close(h);
    std::string image;
    Env::Default()->ReadFileToString(path, &image);
    return image;
  }

  static uint32_t Get32(const std::string& image, size_t at) {
    uint32_t v;
    memcpy(&v, &image[at], 4);
    return v;
  }

  // The keys and values that a walk of the whole hive as
  // HKEY_LOCAL_MACHINE\SOFTWARE counts.
  static int32_t Walk(HiveFile* hive) {
    OfflineRegistry registry(hive, nullptr, {});
    CThreatDatabase db;
    scantest::DbBuilder().Load(&db);
    std::unique_ptr<ScanPlatform> platform = NewPosixScanPlatform(db.PathVariables(), &registry);
    ScanOptions options;
    EXPECT_TRUE(AddRegistryRoot(platform.get(), "HKEY_LOCAL_MACHINE\\SOFTWARE", &options));
    FoundList found;
    ScanSetup setup;
    setup.database = &db;
    setup.options = &options;
    setup.platform = platform.get();
    setup.env = Env::Default();
    setup.found = &found;
    setup.pauses = false;
    setup.threads = 1;
    ScanDriver driver(setup);
    driver.Run();
    ScanStatus status;
    driver.CopyStatus(&status);
    options.Clear();
    return status.keysProcessed;
  }

  std::string dir_;
};

TEST_F(HostileHiveTest, DamagedListsAreSkippedAndNamed) {
  std::map<std::string, size_t> n;
  const std::string sound = Sound(&n);
  ASSERT_FALSE(HasFailure());
  const uint32_t root_list = Get32(sound, n["root"] + 0x20);  // lists A and D
  const uint32_t a_list = Get32(sound, n["A"] + 0x20);        // lists B
  struct Case {
    const char* name;
    std::vector<std::pair<size_t, uint32_t>> patches;  // offset, new 32-bit word
    int32_t keys;                                      // keys and values counted
  } cases[] = {
      // root, A, B, C, D and one value in each of the four.
      {"sound", {}, 9},
      // B lists the root's list, whose keys name another parent: a loop.
      {"loop", {{n["B"] + 0x18, 2}, {n["B"] + 0x20, root_list}}, 7},
      // B lists itself through A's list.
      {"itself", {{n["B"] + 0x18, 1}, {n["B"] + 0x20, a_list}}, 7},
      // C and D both name B's list: C is shared by two parents.
      {"shared", {{n["D"] + 0x18, 1}, {n["D"] + 0x20, Get32(sound, n["B"] + 0x20)}}, 9},
      // A claims more sub-keys than any list may hold.
      {"huge count", {{n["A"] + 0x18, 0xFFFFFFF0u}}, 5},
      // A's list is past the end of the file.
      {"bad offset", {{n["A"] + 0x20, 0x7FFFFFF0u}}, 5},
      // B's name is empty, or holds a backslash: opened by name, it would
      // be A again, or a key further down.
      {"empty name", {{n["B"] + 0x4C, 0}}, 5},
      {"backslash", {{n["B"] + 0x50, '\\'}}, 5},
      // A's value list is nowhere.
      {"bad values", {{n["A"] + 0x2C, 0x7FFFFFF0u}}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string image = sound;
    for (const auto& [at, word] : c.patches) hivetest::Put32(&image, at, word);
    std::string error;
    std::unique_ptr<HiveFile> hive = HiveFile::OpenImage(image, "H", &error);
    ASSERT_TRUE(hive) << error;
    EXPECT_EQ(Walk(hive.get()), c.keys);
    EXPECT_EQ(hive->Damage().empty(), c.patches.empty()) << hive->Damage();
  }
}

TEST_F(HostileHiveTest, KeysNestedDeeperThanWindowsAllowsAreNotEntered) {
  std::string path = dir_ + "/deep";
  {
    hivetest::HiveWriter w(path);
    std::string key = "K";
    for (int i = 0; i < kMaxKeyDepth + 40; ++i) key += "\\K";
    ASSERT_NE(w.Key(key), 0u);
    ASSERT_TRUE(w.Commit());
  }
  std::string error;
  std::unique_ptr<HiveFile> hive = HiveFile::Open(path, "H", &error);
  ASSERT_TRUE(hive) << error;
  EXPECT_EQ(Walk(hive.get()), kMaxKeyDepth);
  EXPECT_NE(hive->Damage(), "");
}

TEST_F(HostileHiveTest, FilesThatAreNoHiveAreRefusedWithAReason) {
  std::map<std::string, size_t> n;
  const std::string sound = Sound(&n);
  std::string bad_sum = sound;
  bad_sum[0x1FC] ^= 1;
  std::string bad_root = sound;
  hivetest::Put32(&bad_root, 0x24, 0x7FFFFFF0u);
  const std::string images[] = {"", sound.substr(0, 0x1800), bad_sum, bad_root, std::string(0x10000, 'x')};
  for (const std::string& image : images) {
    std::string error;
    EXPECT_FALSE(HiveFile::OpenImage(image, "C:\\H", &error));
    EXPECT_EQ(error.rfind("C:\\H ", 0), 0u) << error;
  }
  // A hive cut short is read as far as it goes, and said to be damaged.
  std::string error;
  std::unique_ptr<HiveFile> cut = HiveFile::OpenImage(sound.substr(0, sound.size() - 0x1000), "C:\\H", &error);
  ASSERT_TRUE(cut) << error;
  EXPECT_NE(cut->Damage(), "");
  EXPECT_FALSE(HiveFile::Open(dir_ + "/missing", "C:\\M", &error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

}  // namespace
#endif  // _WIN32
