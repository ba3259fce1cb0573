// quellix-scan.exe cleaning the running system: --remove, --quarantine,
// --list-quarantine, --restore and --update's lock, run from a program
// folder of the test's own (the tool, the codec libraries, a test database,
// Log\Remove\ and Quarantine\) on items planted in the prefix.
#include <windows.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/env.h"
#include "base/json.h"
#include "base/text.h"
#include "db/item_index.h"
#include "db/item_kind.h"
#include "db/payload_writer.h"
#include "db/threat_record.h"
#include "remedy/log_file.h"
#include "tests/win/remedy_test_util.h"
#include "tests/win/run_captured.h"
#include "tests/win/scan_json.h"
#include "update/win/update_machine_lock.h"
#include "vault/quarantine_file.h"
#include "vault/ignore_list.h"
#include "vault/quarantine_item.h"

namespace {

using remedy_test::DeleteTree;
using remedy_test::Exists;
using remedy_test::ReadBytes;
using remedy_test::WriteBytes;

// The files of a folder, by name.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  Env::Default()->ListFolder(folder, &names);
  return names;
}

class QuellixScanCleanTest : public ::testing::Test {
 protected:
  QuellixScanCleanTest() {
    const std::string id = std::to_string(GetCurrentProcessId());
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    root_ = std::string(temp) + "qxclean" + id;
    DeleteTree(root_);
    CreateDirectoryA(root_.c_str(), nullptr);
    program_ = root_ + "\\prog\\";
    tree_ = root_ + "\\tree";
    key_ = "Software\\QuellixCleanTest" + id;
    for (const std::string& folder : {program_, program_ + "Log", program_ + "Log\\Remove", program_ + "Quarantine",
                                      program_ + "bundled", tree_})
      CreateDirectoryA(folder.c_str(), nullptr);
    const std::string bin = Env::Default()->ProgramFolder();
    for (const char* name : {"quellix-scan.exe", "compress.dll", "enc_dec.dll"})
      EXPECT_TRUE(CopyFileA((bin + name).c_str(), (program_ + name).c_str(), FALSE)) << name;
    exe_ = "\"" + program_ + "quellix-scan.exe\"";
  }
  ~QuellixScanCleanTest() override {
    SHDeleteKeyA(HKEY_CURRENT_USER, key_.c_str());
    DeleteTree(root_);
  }

  // A database whose threat "Bad" names the file names and the value Starter
  // of the test's Run key, and whose "Asked" (withheld until confirmed)
  // names asked.txt (no program, so it confirms nothing).
  void Database(const std::vector<std::string>& file_names) {
    Payload payload;
    ThreatRecord bad;
    bad.name = "Bad";
    payload.threats.push_back(bad);
    ThreatRecord asked;
    asked.name = "Asked";
    asked.confirm = 1;
    payload.threats.push_back(asked);
    payload.sections[kSectionB].items.push_back({Crc32(std::string("ASKED.TXT")), 1, "", "asked.txt"});
    for (const std::string& name : file_names)
      payload.sections[kSectionB].items.push_back({Crc32(std::string(LastComponent(UpperCase(name)))), 0, "", name});
    const std::string value = key_ + "\\Run\\Starter";
    payload.sections[kSectionE].items.push_back({Crc32(std::string(LastComponent(UpperCase(value)))), 0, "", value});
    std::string image, error;
    ASSERT_TRUE(EncodeDatabaseImage(WritePayload(payload), &image, &error)) << error;
    ASSERT_TRUE(Env::Default()->WriteFileAtomically(program_ + "vizuz.dat", image));
  }

  void Starter(const std::string& data) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (key_ + "\\Run").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "Starter", 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>(data.size() + 1));
    RegCloseKey(key);
  }
  bool StarterThere(std::string* data = nullptr) {
    char buf[256] = {};
    DWORD size = sizeof(buf);
    bool there = SHGetValueA(HKEY_CURRENT_USER, (key_ + "\\Run").c_str(), "Starter", nullptr, buf, &size) ==
                 ERROR_SUCCESS;
    if (there && data != nullptr) *data = buf;
    return there;
  }

  // The scan of the tree, the bundled folder and the Run key, then the rest.
  std::string Scan(const std::string& rest) {
    return exe_ + " --folder \"" + tree_ + "\" --folder \"" + program_ + "bundled\" --registry HKEY_CURRENT_USER\\" +
           key_ + " " + rest;
  }

  // The findings of a --json run by path (upper-cased), with their outcome
  // and why.
  using Acted = ScanFinding;
  static std::vector<Acted> Findings(const std::string& json) { return ScanFindings(json); }
  static const Acted* Of(const std::vector<Acted>& acted, const std::string& tail) {
    for (const Acted& a : acted) {
      if (a.path.size() >= tail.size() && EqualsNoCase(a.path.substr(a.path.size() - tail.size()), tail)) return &a;
    }
    return nullptr;
  }

  std::string root_, program_, tree_, key_, exe_;
};

// Remove: each kind through the Delete command; a held file goes at the
// next start, a file in the program's own folder stays, the removal log has
// the page's lines in the order found, and the exit code tells a script
// whether anything was left.
TEST_F(QuellixScanCleanTest, RemoveActsOnEveryFindingAndLogsIt) {
  Database({"evil.exe", "held.exe"});
  WriteBytes(tree_ + "\\evil.exe", "evil");
  WriteBytes(tree_ + "\\held.exe", "held");
  WriteBytes(program_ + "bundled\\evil.exe", "ours");
  WriteBytes(tree_ + "\\asked.txt", "withheld");
  Starter("evil.exe");
  std::string out, err;

  // A dry run only says what would be done.
  ASSERT_EQ(RunCaptured(Scan("--remove --dry-run --json"), &out, &err), 1) << err;
  std::vector<Acted> dry = Findings(out);
  ASSERT_EQ(dry.size(), 4u) << out;
  EXPECT_EQ(Of(dry, "\\tree\\evil.exe")->outcome, "would-remove");
  EXPECT_EQ(Of(dry, "\\bundled\\evil.exe")->outcome, "protected");
  EXPECT_TRUE(Exists(tree_ + "\\evil.exe") && StarterThere());
  EXPECT_TRUE(FilesIn(program_ + "Log\\Remove\\").empty());

  // held.exe is open without delete sharing, as a running program's file.
  HANDLE held = CreateFileA((tree_ + "\\held.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  int rc = RunCaptured(Scan("--remove --json"), &out, &err);
  CloseHandle(held);
  EXPECT_EQ(rc, 5) << err;
  std::vector<Acted> acted = Findings(out);
  ASSERT_EQ(acted.size(), 4u) << out;
  struct {
    const char* tail;
    const char* outcome;
  } expected[] = {{"\\RUN\\Starter", "removed"},
                  {"\\tree\\evil.exe", "removed"},
                  {"\\tree\\held.exe", "at-restart"},
                  {"\\bundled\\evil.exe", "protected"}};
  for (const auto& e : expected) {
    const Acted* a = Of(acted, e.tail);
    ASSERT_NE(a, nullptr) << e.tail << "\n" << out;
    EXPECT_EQ(a->outcome, e.outcome) << e.tail << " " << a->why;
    EXPECT_EQ(a->why.empty(), std::string(e.outcome) == "removed") << e.tail << " " << a->why;
  }
  EXPECT_FALSE(StarterThere());
  EXPECT_FALSE(Exists(tree_ + "\\evil.exe"));
  EXPECT_EQ(ReadBytes(program_ + "bundled\\evil.exe"), "ours");
  // A withheld finding is never acted on.
  EXPECT_NE(out.find("\"threat\": \"Asked\""), std::string::npos) << out;
  EXPECT_EQ(ReadBytes(tree_ + "\\asked.txt"), "withheld");

  // One log, with the page's line for each finding in the order found.
  std::vector<std::string> logs = FilesIn(program_ + "Log\\Remove\\");
  ASSERT_EQ(logs.size(), 1u);
  std::string log;
  for (const Acted& a : acted) {
    FoundItem finding(a.type == "File" ? kKindFile : kKindRegistryValue, a.path, nullptr);
    log += a.outcome == "protected" ? LeftInPlaceLogLine(finding, a.why) : RemovalLogLine(finding);
  }
  EXPECT_EQ(ReadBytes(program_ + "Log\\Remove\\" + logs[0]), log);

  // Everything handled, then nothing left to find; what the program's
  // ignore list names is never touched.
  DeleteFileA((tree_ + "\\held.exe").c_str());
  DeleteFileA((program_ + "bundled\\evil.exe").c_str());
  WriteBytes(tree_ + "\\evil.exe", "again");
  WriteBytes(tree_ + "\\held.exe", "mine");
  ThreatRecord bad;
  bad.name = "Bad";
  CIgnoreList ignore(Env::Default(), program_ + "ignorelist.dat");
  ASSERT_TRUE(ignore.add(MakeIgnoreEntry(tree_ + "\\held.exe", kKindFile, bad)));
  ASSERT_TRUE(ignore.save());
  EXPECT_EQ(RunCaptured(Scan("--remove"), &out, &err), 4) << err;
  EXPECT_NE(out.find("actions: 1\nremoved\tFile\t"), std::string::npos) << out;
  EXPECT_EQ(ReadBytes(tree_ + "\\held.exe"), "mine");
  EXPECT_EQ(RunCaptured(Scan("--remove"), &out, &err), 0) << err;
}

// Quarantine writes the files the program's list reads; the list prints
// them by ID; a restore puts them back, and where a file is in the way both
// are kept and the console says so.
TEST_F(QuellixScanCleanTest, QuarantineListAndRestoreRoundTrip) {
  Database({"evil.exe"});
  WriteBytes(tree_ + "\\evil.exe", "evil bytes");
  Starter("evil.exe --now");
  std::string out, err;
  // Without its folder nothing goes in, and the tool says so once.
  ASSERT_TRUE(RemoveDirectoryA((program_ + "Quarantine").c_str()));
  EXPECT_EQ(RunCaptured(Scan("--quarantine"), &out, &err), 2);
  EXPECT_NE(err.find("no quarantine folder"), std::string::npos) << err;
  EXPECT_TRUE(Exists(tree_ + "\\evil.exe") && StarterThere());
  ASSERT_TRUE(CreateDirectoryA((program_ + "Quarantine").c_str(), nullptr));
  ASSERT_EQ(RunCaptured(Scan("--quarantine --json"), &out, &err), 4) << err;
  std::vector<Acted> acted = Findings(out);
  ASSERT_EQ(acted.size(), 2u) << out;
  for (const Acted& a : acted) EXPECT_EQ(a.outcome, "quarantined") << a.path << " " << a.why;
  EXPECT_FALSE(Exists(tree_ + "\\evil.exe"));
  EXPECT_FALSE(StarterThere());

  // The same bytes as the quarantine job writes for the results page.
  const std::string file_path = Of(acted, "\\evil.exe")->path;
  const std::string value_path = Of(acted, "\\Starter")->path;
  QuarantineItem file_item, value_item;
  ASSERT_TRUE(MakeQuarantineItem(kQuarantineFile, file_path, &file_item));
  ASSERT_TRUE(MakeQuarantineItem(kQuarantineRegistryValue, value_path, &value_item));
  const std::string value_data("evil.exe --now\0", 15);
  std::vector<std::string> images;
  for (const std::string& name : FilesIn(program_ + "Quarantine\\"))
    images.push_back(ReadBytes(program_ + "Quarantine\\" + name));
  std::vector<std::string> expected_images = {QuarantineFileImage(file_item, "evil bytes"),
                                              QuarantineFileImage(value_item, RegistryValuePayload(REG_SZ, value_data))};
  std::sort(images.begin(), images.end());
  std::sort(expected_images.begin(), expected_images.end());
  EXPECT_EQ(images, expected_images);

  // The list: ID, type and original path, one a line.
  ASSERT_EQ(RunCaptured(exe_ + " --list-quarantine", &out, &err), 0) << err;
  std::string listed = out;
  EXPECT_EQ(listed.rfind("quarantine: 2\n", 0), 0u) << listed;
  std::string file_id;
  for (const std::string& name : FilesIn(program_ + "Quarantine\\")) {
    const std::string id = name.substr(0, name.size() - 4);
    const bool is_file = ReadBytes(program_ + "Quarantine\\" + name).find("evil bytes") != std::string::npos;
    if (is_file) file_id = id;
    EXPECT_NE(listed.find(id + (is_file ? "\tFile\t" + file_path : "\tRegistry Value\t" + value_path) + "\n"),
              std::string::npos)
        << listed;
  }

  // A file the user put back is kept, and so is the quarantined one.
  WriteBytes(tree_ + "\\evil.exe", "the user's");
  EXPECT_EQ(RunCaptured(exe_ + " --restore all", &out, &err), 5) << err;
  EXPECT_NE(out.find("restored\t"), std::string::npos) << out;
  EXPECT_NE(out.find("failed\t" + file_id + "\t" + file_path + "\t"), std::string::npos) << out;
  EXPECT_NE(err.find("answered No"), std::string::npos) << err;
  EXPECT_EQ(ReadBytes(tree_ + "\\evil.exe"), "the user's");
  std::string data;
  EXPECT_TRUE(StarterThere(&data));
  EXPECT_EQ(data, "evil.exe --now");
  ASSERT_EQ(FilesIn(program_ + "Quarantine\\"), std::vector<std::string>{file_id + ".dat"});

  // An ID the list does not show restores nothing.
  DeleteFileA((tree_ + "\\evil.exe").c_str());
  EXPECT_EQ(RunCaptured(exe_ + " --restore " + file_id + " 0000-none", &out, &err), 2);
  EXPECT_NE(err.find("0000-none"), std::string::npos) << err;
  EXPECT_FALSE(Exists(tree_ + "\\evil.exe"));
  EXPECT_EQ(RunCaptured(exe_ + " --restore " + file_id, &out, &err), 0) << err;
  EXPECT_EQ(ReadBytes(tree_ + "\\evil.exe"), "evil bytes");
  EXPECT_TRUE(FilesIn(program_ + "Quarantine\\").empty());
}

// The update takes the machine's update lock: while another update holds
// it, the console changes nothing and says so.
TEST_F(QuellixScanCleanTest, UpdateWaitsForNoOtherUpdate) {
  Database({"evil.exe"});
  const std::string before = ReadBytes(program_ + "vizuz.dat");
  UpdateMachineLock other;
  ASSERT_TRUE(other.held());
  std::string out, err;
  EXPECT_EQ(RunCaptured(exe_ + " --update", &out, &err), 1);
  EXPECT_EQ(out, "update: busy\n");
  EXPECT_NE(err.find("another update"), std::string::npos) << err;
  EXPECT_EQ(ReadBytes(program_ + "vizuz.dat"), before);
}

TEST_F(QuellixScanCleanTest, BadOptionsAreRefusedWithOneLine) {
  Database({"evil.exe"});
  struct {
    const char* args;
    const char* message;
  } cases[] = {
      {" --folder C:\\x --remove --quarantine", "--remove and --quarantine exclude each other"},
      {" --express --restore all", "--restore goes without a scan"},
      {" --list-quarantine --restore all", "exclude each other"},
      {" --restore", "--restore needs the IDs"},
      {" --restore all 1234", "--restore all goes without IDs"},
      {" --folder C:\\x --dry-run", "--dry-run goes with --remove or --quarantine"},
      {" --remove", "--remove and --quarantine go after a scan"},
      {" --update --remove", "go after a scan"},
      {" --list-quarantine --update", "--list-quarantine goes without"},
      {" --purge", "unknown argument --purge"},
  };
  for (const auto& c : cases) {
    std::string out, err;
    EXPECT_EQ(RunCaptured(exe_ + c.args, &out, &err), 2) << c.args;
    EXPECT_EQ(err.rfind("quellix-scan: ", 0), 0u) << c.args << "\n" << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.args << "\n" << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.args << "\n" << err;
    EXPECT_TRUE(out.empty()) << c.args;
  }
}

}  // namespace
