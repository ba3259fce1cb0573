// The Delete command's rules over a memory Env, a memory registry and a
// recording host: each kind's removal, its failures and the records for
// deletion at the next start.
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/forwarding_env.h"
#include "base/text.h"
#include "db/item_kind.h"
#include "remedy/folder_remover.h"
#include "remedy/removal_engine.h"
#include "remedy/removal_messages.h"
#include "remedy/restart_deletion.h"
#include "scan/memory_registry.h"
#include "tests/engine/remedy_test_env.h"

namespace {

using remedytest::FakeHost;
using remedytest::MemoryEnv;

const char kLogFolder[] = "C:\\Program\\Log\\Remove\\";
const char kRun[] = "HKEY_CURRENT_USER\\Software\\Run";

class RemovalEngineTest : public ::testing::Test {
 protected:
  RemovalEngineTest() : engine_(&env_, &registry_, &host_) { env_.AddFolder(kLogFolder); }

  void Add(int kind, const std::string& path, bool checked = true, const std::string& value_name = "") {
    findings_.emplace_back(kind, path, nullptr, value_name);
    checked_.push_back(checked);
  }

  RemovalOutcome Run() {
    std::vector<RemovalRow> rows;
    for (size_t i = 0; i < findings_.size(); ++i) rows.push_back({&findings_[i], checked_[i]});
    return engine_.DeleteChecked(rows, kLogFolder);
  }

  std::string OnlyLog() {
    std::vector<std::string> logs = env_.FilesIn(kLogFolder);
    EXPECT_EQ(1u, logs.size());
    return logs.size() == 1 ? env_.Data(logs[0]) : "";
  }

  MemoryEnv env_;
  MemoryRegistry registry_;
  FakeHost host_;
  RemovalEngine engine_;
  std::vector<FoundItem> findings_;
  std::vector<bool> checked_;
};

// Every kind in one run, in row order, with the log compared byte for byte.
TEST_F(RemovalEngineTest, EachKindRemovedAndLoggedInRowOrder) {
  env_.AddFile("C:\\evil.exe", "MZ");
  env_.AddFile("C:\\other.exe", "MZ");
  env_.AddFile("C:\\hook.dll", "MZ");
  env_.AddFile("C:\\EvilDir\\sub\\a.dat", "a");
  env_.AddFile("C:\\EvilDir\\b.dat", "b");
  env_.AddFile("C:\\Cookies\\user@evil[2].txt", "c");
  registry_.SetValue(kRun, "Evil", "x");
  registry_.SetValue(kRun, "Keep", "x");
  registry_.SetValue("HKEY_CURRENT_USER\\Software\\Evil\\Deep", "v", "x");

  Add(kKindFile, "C:\\evil.exe");
  Add(kKindFile, "C:\\other.exe", false);
  Add(kKindRegistryValue, "hkey_current_user\\Software\\Run\\Evil", true, "Evil");
  Add(kKindRegistryKey, "HKEY_CURRENT_USER\\Software\\Evil");
  Add(kKindFolder, "C:\\EvilDir");
  Add(kKindCookie, "C:\\Cookies\\user@evil[1].txt");  // already gone: counts as deleted
  Add(kKindCookie, "C:\\Cookies\\user@evil[2].txt");
  Add(kKindObjectDll, "C:\\hook.dll");
  Add(kKindObjectDll, "C:\\absent.dll");
  findings_.emplace_back(kKindProcess, "EVIL.EXE", nullptr, "", "C:\\Temp\\EVIL.EXE");
  checked_.push_back(true);
  host_.processes = {{"EVIL.EXE", "c:\\temp\\evil.exe", true, 7}};
  Add(99, "what\\ever");

  RemovalOutcome outcome = Run();
  EXPECT_TRUE(outcome.ran);
  EXPECT_EQ((std::vector<size_t>{0, 2, 3, 4, 5, 6, 7, 8, 9, 10}), outcome.rows_to_remove);
  EXPECT_EQ(kIdsAllItemsDeleted, outcome.message_id);
  EXPECT_TRUE(host_.notices.empty());
  EXPECT_EQ((std::vector<std::string>{"unregister C:\\hook.dll", "end 7"}), host_.calls);
  EXPECT_TRUE(host_.restart_records.empty());

  EXPECT_FALSE(env_.Has("C:\\evil.exe"));
  EXPECT_TRUE(env_.Has("C:\\other.exe"));
  EXPECT_FALSE(env_.Has("C:\\hook.dll"));
  EXPECT_FALSE(env_.Has("C:\\EvilDir"));
  EXPECT_FALSE(env_.Has("C:\\Cookies\\user@evil[2].txt"));
  EXPECT_EQ("HKEY_CURRENT_USER\\Software\\Run\n"
            "HKEY_CURRENT_USER\\Software\\Run\\=Keep 1 x\n",
            registry_.Dump(kRun));
  EXPECT_FALSE(registry_.HasKey("HKEY_CURRENT_USER\\Software\\Evil"));
  EXPECT_TRUE(registry_.HasKey("HKEY_CURRENT_USER\\Software"));

  EXPECT_EQ(
      "C:\\evil.exe=File\r\n"
      "hkey_current_user\\Software\\Run\\Evil=Registry Value\r\n"
      "HKEY_CURRENT_USER\\Software\\Evil=Registry Key\r\n"
      "C:\\EvilDir=Folder\r\n"
      "C:\\Cookies\\user@evil[1].txt=Cookie\r\n"
      "C:\\Cookies\\user@evil[2].txt=Cookie\r\n"
      "C:\\hook.dll=Object/DLL\r\n"
      "C:\\absent.dll=Object/DLL\r\n"
      "EVIL.EXE=Process\r\n"
      "what\\ever=\r\n",
      OnlyLog());
}

TEST_F(RemovalEngineTest, NothingCheckedOrNoLogFolder) {
  env_.AddFile("C:\\keep.exe", "MZ");
  Add(kKindFile, "C:\\keep.exe", false);
  RemovalOutcome none = Run();
  EXPECT_TRUE(none.ran);
  EXPECT_EQ(kIdsNoItemsSelected, none.message_id);
  EXPECT_EQ("", OnlyLog());

  // Without its log folder the command does nothing at all.
  checked_[0] = true;
  RemovalOutcome outcome = engine_.DeleteChecked({{&findings_[0], true}}, "C:\\Program\\Log\\Missing\\");
  EXPECT_FALSE(outcome.ran);
  EXPECT_EQ(0, outcome.message_id);
  EXPECT_TRUE(outcome.rows_to_remove.empty());
  EXPECT_TRUE(env_.Has("C:\\keep.exe"));
  EXPECT_FALSE(env_.Has("C:\\Program\\Log\\Missing"));
}

// A process is ended by the image that was found, never by its name: a
// same-named copy of a system program in a temporary folder ends, the
// system's own does not, and neither does this program.
TEST_F(RemovalEngineTest, ProcessesEndByTheirFullImagePath) {
  host_.own_id = 4;
  host_.processes = {
      {"svchost.exe", "C:\\WINDOWS\\system32\\svchost.exe", true, 10},
      {"svchost.exe", "C:\\Temp\\svchost.exe", true, 11},
      {"SVCHOST.EXE", "c:\\temp\\SVCHOST.EXE", true, 12},
      {"svchost.exe", "", false, 13},  // no path known: never taken for the found one
      {"svchost.exe", "C:\\Temp\\svchost.exe", true, 4},  // this program, were it so named
  };
  struct Case {
    std::string image;
    std::vector<std::string> ended;
    RemovalResult result;
    uint32_t unendable = 0;
  } cases[] = {
      {"C:\\Temp\\svchost.exe", {"end 11", "end 12"}, RemovalResult::kRemoved},
      {"C:\\WINDOWS\\system32\\svchost.exe", {"end 10"}, RemovalResult::kRemoved},
      {"", {}, RemovalResult::kFailed},  // a finding without its image ends nothing
      {"C:\\Other\\svchost.exe", {}, RemovalResult::kRemoved},  // no longer running
      {"C:\\Temp\\svchost.exe", {"end 11", "end 12"}, RemovalResult::kFailed, 11},  // one refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    host_.calls.clear();
    host_.unendable_id = c.unendable;
    findings_.assign(1, FoundItem(kKindProcess, "svchost.exe", nullptr, "", c.image));
    checked_.assign(1, true);
    RemovalOutcome outcome = Run();
    EXPECT_EQ(c.ended, host_.calls);
    ASSERT_EQ(outcome.results.size(), 1u);
    EXPECT_EQ(outcome.results[0].result, c.result);
  }
}

// A value whose own name holds "\" is removed by the name the scan kept,
// never taken for value "b" of a sub-key "a".
TEST_F(RemovalEngineTest, ValueNamedWithABackslash) {
  registry_.SetValue(kRun, "a\\b", "named with a backslash");
  registry_.SetValue(std::string(kRun) + "\\a", "b", "a sub-key's value");
  Add(kKindRegistryValue, std::string(kRun) + "\\a\\b", true, "a\\b");
  Run();
  EXPECT_TRUE(host_.notices.empty());
  EXPECT_EQ("HKEY_CURRENT_USER\\Software\\Run\n"
            "HKEY_CURRENT_USER\\Software\\Run\\a\n"
            "HKEY_CURRENT_USER\\Software\\Run\\a\\=b 1 a sub-key's value\n",
            registry_.Dump(kRun));
}

// Registry refusals: the system's text for a value that cannot be deleted,
// silence for a key that does not open, and never a whole hive.
TEST_F(RemovalEngineTest, RegistryRefusals) {
  registry_.SetValue("HKEY_CURRENT_USER\\Software\\Locked", "v", "x");
  registry_.Protect("HKEY_CURRENT_USER\\Software\\Locked");
  registry_.SetValue(kRun, "Other", "x");
  registry_.SetValue("HKEY_CURRENT_USER\\Software\\Wine", "w", "x");
  struct Case {
    int kind;
    std::string path;
    std::string notice;  // "" for none
  } cases[] = {
      {kKindRegistryValue, std::string(kRun) + "\\Missing", "Error|error 2|1"},
      {kKindRegistryValue, "HKEY_CURRENT_USER\\Software\\Locked\\v", ""},  // opens for writing: refused
      {kKindRegistryValue, "HKEY_CURRENT_USER\\Software\\NoKey\\v", ""},
      {kKindRegistryValue, "HKEY_NOWHERE\\Software\\Run\\Other", ""},
      {kKindRegistryValue, "Software\\Run\\Other", ""},
      {kKindRegistryValue, "HKEY_CURRENT_USER", ""},
      {kKindRegistryKey, "HKEY_CURRENT_USER", ""},
      {kKindRegistryKey, "HKEY_CURRENT_USER\\", ""},
      {kKindRegistryKey, "HKEY_CURRENT_USER\\\\", ""},
      {kKindRegistryKey, "HKEY_CURRENT_USER\\Software\\Locked", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    host_.notices.clear();
    findings_.assign(1, FoundItem(c.kind, c.path, nullptr));
    checked_.assign(1, true);
    EXPECT_EQ(kIdsAllItemsDeleted, Run().message_id);  // registry items never ask for a restart
    EXPECT_EQ(c.notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.notice}, host_.notices);
  }
  uint32_t type;
  std::string data;
  EXPECT_TRUE(registry_.GetValue("HKEY_CURRENT_USER\\Software\\Locked", "v", &type, &data));
  EXPECT_TRUE(registry_.GetValue(kRun, "Other", &type, &data));
  EXPECT_TRUE(registry_.GetValue("HKEY_CURRENT_USER\\Software\\Wine", "w", &type, &data));
}

// A file that cannot be deleted now is recorded for the next start, the
// way the platform family wants, and the user is told to reboot.
TEST_F(RemovalEngineTest, HeldFilesAreRecordedForTheNextStart) {
  struct Case {
    const char* what;
    bool knows_family;
    uint32_t family;
    bool refuse;
    const char* wininit;  // WININIT.INI before, nullptr for none
    std::vector<std::string> records;
    const char* wininit_after;
    std::vector<std::string> notices;
    bool quit;
  } cases[] = {
      {"nt", true, kFamilyNt, false, nullptr, {"C:\\held.exe", "C:\\held.txt"}, nullptr, {}, false},
      {"nt refused", true, kFamilyNt, true, nullptr, {}, nullptr,
       {"Quellix Free|Changing Registry Settings - ERROR!|0", "Quellix Free|Changing Registry Settings - ERROR!|0"},
       false},
      {"9x without the file", true, kFamilyWin9x, false, nullptr, {},
       "[rename]\r\nNULL=C:\\held.exe\r\nNULL=C:\\held.txt\r\n\r\n", {}, false},
      {"9x keeps other sections", true, kFamilyWin9x, false, "[boot]\r\n;note\r\nx=1\r\n[Rename]\r\nNULL=C:\\old\r\n",
       {}, "[boot]\r\nx=1\r\n\r\n[Rename]\r\nNULL=C:\\old\r\nNULL=C:\\held.exe\r\nNULL=C:\\held.txt\r\n\r\n", {},
       false},
      {"9x unreadable file left whole", true, kFamilyWin9x, false, "no section\r\n[rename]\r\n", {},
       "no section\r\n[rename]\r\n",
       {"Quellix Free|Changing Registry Settings - ERROR!|0", "Quellix Free|Changing Registry Settings - ERROR!|0"},
       false},
      {"unknown family", true, 3, false, nullptr, {}, nullptr,
       {"Quellix Free|Unknown windows version|2", "Quellix Free|Unknown windows version|2"}, true},
      {"no version", false, 0, false, nullptr, {}, nullptr, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryEnv env;
    env.AddFolder(kLogFolder);
    env.AddFolder("C:\\WINDOWS");
    if (c.wininit) env.AddFile("C:\\WINDOWS\\WININIT.INI", c.wininit);
    env.AddFile("C:\\held.exe", "MZ");
    env.AddFile("C:\\held.txt", "t");
    env.Hold("C:\\held.exe");
    env.Hold("C:\\held.txt");
    FakeHost host;
    host.knows_family = c.knows_family;
    host.family = c.family;
    host.refuse_restart_records = c.refuse;
    RemovalEngine engine(&env, &registry_, &host);
    FoundItem file(kKindFile, "C:\\held.exe", nullptr);
    FoundItem cookie(kKindCookie, "C:\\held.txt", nullptr);
    RemovalOutcome outcome = engine.DeleteChecked({{&file, true}, {&cookie, true}}, kLogFolder);
    EXPECT_EQ(kIdsNotAllItemsDeleted, outcome.message_id);
    EXPECT_EQ(c.records, host.restart_records);
    EXPECT_EQ(c.wininit_after ? c.wininit_after : "<none>", env.Data("C:\\WINDOWS\\WININIT.INI"));
    EXPECT_EQ(c.notices, host.notices);
    EXPECT_EQ(c.quit, host.quit);
    EXPECT_TRUE(env.Has("C:\\held.exe"));
  }
}

// A folder tree holding one read-only file, answered Yes, No or Cancel.
TEST_F(RemovalEngineTest, ReadOnlyFileInAFolderIsAskedFor) {
  struct Case {
    RemedyHost::Answer answer;
    bool read_only_left;  // and so the folders round it
    bool other_left;      // a file after it in the walk
  } cases[] = {{RemedyHost::kYes, false, false}, {RemedyHost::kNo, true, false}, {RemedyHost::kCancel, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    MemoryEnv env;
    env.AddFile("C:\\Tree\\sub\\locked.ini", "r", true);
    env.AddFile("C:\\Tree\\sub\\z.dat", "z");
    env.AddFolder("C:\\Tree\\tail");  // walked after the question
    FakeHost host;
    host.answers = {c.answer};
    CFolderRemover remover(&env, &host);
    EXPECT_TRUE(remover.Remove("C:\\Tree"));
    EXPECT_EQ(0u, remover.error_code());
    EXPECT_EQ((std::vector<std::string>{"Warning|locked.ini is read olny. Do you want to delete it?|?"}),
              host.notices);
    EXPECT_EQ(c.read_only_left, env.Has("C:\\Tree\\sub\\locked.ini"));
    EXPECT_EQ(c.read_only_left, env.Has("C:\\Tree"));
    EXPECT_EQ(c.other_left, env.Has("C:\\Tree\\sub\\z.dat"));
    EXPECT_EQ(c.other_left, env.Has("C:\\Tree\\tail"));
  }
}

// Errors stop the removal and are kept, never shown; a link is removed as a
// link and never entered.
TEST_F(RemovalEngineTest, FolderRemoverErrorsAndLinks) {
  CFolderRemover absent(&env_, &host_);
  EXPECT_EQ("No error", absent.error_text());
  EXPECT_FALSE(absent.Remove("C:\\absent"));
  EXPECT_EQ(kErrorFileNotFound, absent.error_code());
  EXPECT_EQ("error 2", absent.error_text());

  env_.AddFile("C:\\Tree\\a\\held.dat", "h");
  env_.AddFile("C:\\Tree\\b.dat", "b");
  env_.Hold("C:\\Tree\\a\\held.dat");
  CFolderRemover held(&env_, &host_);
  EXPECT_FALSE(held.Remove("C:\\Tree"));
  EXPECT_EQ(kErrorSharingViolation, held.error_code());
  EXPECT_TRUE(env_.Has("C:\\Tree\\b.dat"));  // the walk stopped at the error

  env_.AddFile("C:\\Target\\precious.doc", "p");
  env_.AddFile("C:\\Junk\\x.dat", "x");
  env_.AddLink("C:\\Junk\\link");
  env_.AddFile("C:\\Junk\\link\\inside.dat", "as the link shows it");
  CFolderRemover linked(&env_, &host_);
  EXPECT_TRUE(linked.Remove("C:\\Junk"));
  EXPECT_FALSE(env_.Has("C:\\Junk"));
  EXPECT_TRUE(env_.Has("C:\\Target\\precious.doc"));
  EXPECT_TRUE(env_.Has("C:\\Junk\\link\\inside.dat"));  // what the link shows stays
  EXPECT_TRUE(host_.notices.empty());
}

// A link put in a folder's place while the removal looks at it is never
// followed: before the folder is held the walk sees the link and removes only
// it; once held, no link can take its place.
TEST_F(RemovalEngineTest, ALinkPutInPlaceDuringTheWalkIsNeverFollowed) {
  for (bool before_hold : {true, false}) {
    SCOPED_TRACE(before_hold ? "swapped before the hold" : "swapped while held");
    MemoryEnv env;
    env.AddFile("C:\\Junk\\sub\\a.dat", "a");
    env.AddFile("C:\\Junk\\b.dat", "b");
    std::vector<bool> swapped;
    auto swap = [&](const std::string& path) {
      if (path.find("sub") != std::string::npos) swapped.push_back(env.ReplaceWithLink(path));
    };
    (before_hold ? env.before_hold : env.before_list) = swap;
    CFolderRemover remover(&env, &host_);
    EXPECT_TRUE(remover.Remove("C:\\Junk"));
    ASSERT_EQ(1u, swapped.size());
    EXPECT_EQ(before_hold, swapped[0]);
    // What the link stands for stays; the rest of the tree goes.
    EXPECT_EQ(before_hold, env.Has("C:\\Junk\\sub\\a.dat"));
    EXPECT_FALSE(env.Has("C:\\Junk\\b.dat"));
    EXPECT_FALSE(env.Has("C:\\Junk"));
  }
}

}  // namespace

namespace {

// What became of each checked row, as a script reads it from the console.
TEST_F(RemovalEngineTest, EachCheckedRowHasItsResult) {
  env_.AddFile("C:\\gone.exe", "MZ");
  env_.AddFile("C:\\held.exe", "MZ");
  env_.AddFile("C:\\stuck.txt", "c");
  env_.Hold("C:\\held.exe");
  env_.AddFile("C:\\Tree\\locked.ini", "r", true);
  registry_.SetValue(kRun, "Evil", "x");
  Add(kKindFile, "C:\\gone.exe");
  Add(kKindFile, "C:\\skipped.exe", false);
  Add(kKindFile, "C:\\held.exe");
  Add(kKindRegistryValue, kRun + std::string("\\Evil"), true, "Evil");
  Add(kKindFolder, "C:\\Tree");  // its read-only file answered No
  host_.answers = {RemedyHost::kNo};
  RemovalOutcome outcome = Run();
  struct Expected {
    size_t row;
    RemovalResult result;
    std::string why;
  } expected[] = {{0, RemovalResult::kRemoved, ""},
                  {2, RemovalResult::kAtRestart, "error 32"},
                  {3, RemovalResult::kRemoved, ""},
                  {4, RemovalResult::kFailed, "a read-only file in it was kept"}};
  ASSERT_EQ(outcome.results.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(outcome.results[i].row, expected[i].row);
    EXPECT_EQ(outcome.results[i].result, expected[i].result);
    EXPECT_EQ(outcome.results[i].why, expected[i].why);
  }

  // A held file whose record for the next start is refused stays for good.
  FakeHost refusing;
  refusing.refuse_restart_records = true;
  RemovalEngine engine(&env_, &registry_, &refusing);
  FoundItem held(kKindCookie, "C:\\held.exe", nullptr);
  outcome = engine.DeleteChecked({{&held, true}}, kLogFolder);
  ASSERT_EQ(outcome.results.size(), 1u);
  EXPECT_EQ(outcome.results[0].result, RemovalResult::kFailed);
  EXPECT_EQ(outcome.results[0].why, "error 32; the deletion at the next start was refused");
}

}  // namespace

namespace {

// The memory Env with failures the memory files cannot show: every look at
// one path (Stat, and FileExists as the systems derive it) fails with
// stat_error, and its deletion fails with remove_error; 0 leaves the call as
// it is.
class FailingLookEnv : public ForwardingEnv {
 public:
  FailingLookEnv(MemoryEnv* target, std::string path) : ForwardingEnv(target), path_(std::move(path)) {}
  uint32_t stat_error = 0;
  uint32_t remove_error = 0;

  bool Stat(const std::string& path, FileStat* stat, uint32_t* error) override {
    if (stat_error == 0 || !EqualsNoCase(path, path_)) return target()->Stat(path, stat, error);
    if (error != nullptr) *error = stat_error;
    return false;
  }
  bool FileExists(const std::string& path) override {
    FileStat stat;
    return Stat(path, &stat, nullptr);
  }
  bool RemoveFile(const std::string& path, uint32_t* error) override {
    if (remove_error == 0 || !EqualsNoCase(path, path_)) return target()->RemoveFile(path, error);
    if (error != nullptr) *error = remove_error;
    return false;
  }

 private:
  std::string path_;
};

// An item counts as gone only when its deletion said so or a look found
// nothing there; one that could not be looked at is never reported removed.
TEST(RemovalOutcomeTest, ComesFromTheDeleteAndALookThatCanTellNothingFromUnknown) {
  constexpr uint32_t kIoError = 1117;
  struct Case {
    const char* what;
    int kind;
    bool present;
    uint32_t stat_error;
    uint32_t remove_error;
    bool restart_refused;
    RemovalResult result;
    const char* why;
  } cases[] = {
      {"deleted though it could not be looked at", kKindFile, true, kErrorAccessDenied, 0, false,
       RemovalResult::kRemoved, ""},
      {"delete refused, look refused", kKindFile, true, kErrorAccessDenied, kErrorAccessDenied, false,
       RemovalResult::kAtRestart, "error 5"},
      {"delete refused, look failed, no restart record", kKindFile, true, kIoError, kIoError, true,
       RemovalResult::kFailed, "error 1117; the deletion at the next start was refused"},
      {"cookie: delete refused, look refused", kKindCookie, true, kErrorAccessDenied, kErrorSharingViolation,
       true, RemovalResult::kFailed, "error 32; the deletion at the next start was refused"},
      {"delete found nothing", kKindCookie, false, 0, 0, false, RemovalResult::kRemoved, ""},
      {"look found nothing", kKindFile, false, 0, 0, false, RemovalResult::kRemoved, ""},
      {"folder that could not be looked at", kKindFolder, true, kErrorAccessDenied, 0, false,
       RemovalResult::kFailed, "error 5"},
      {"folder that is not there", kKindFolder, false, 0, 0, false, RemovalResult::kRemoved, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryEnv memory;
    memory.AddFolder(kLogFolder);
    const std::string path = c.kind == kKindFolder ? "C:\\Junk" : "C:\\Junk\\evil.exe";
    if (c.present) memory.AddFile("C:\\Junk\\evil.exe", "MZ");
    FailingLookEnv env(&memory, path);
    env.stat_error = c.stat_error;
    env.remove_error = c.remove_error;
    MemoryRegistry registry;
    FakeHost host;
    host.refuse_restart_records = c.restart_refused;
    RemovalEngine engine(&env, &registry, &host);
    FoundItem finding(c.kind, path, nullptr);

    RemovalOutcome outcome = engine.DeleteChecked({{&finding, true}}, kLogFolder);

    ASSERT_EQ(outcome.results.size(), 1u);
    EXPECT_EQ(outcome.results[0].result, c.result);
    EXPECT_EQ(outcome.results[0].why, c.why);
    // What is reported removed is gone; what is not stays whole.
    if (c.present) {
      EXPECT_EQ(memory.Has("C:\\Junk\\evil.exe"), c.result != RemovalResult::kRemoved);
    }
  }
}

}  // namespace
