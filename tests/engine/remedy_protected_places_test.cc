// The places removal, quarantine and the restart deletion never touch, as a
// table over a machine whose folders lie on drive D:, so that nothing in the
// table can be a path typed out for C:.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/item_kind.h"
#include "db/path_variables.h"
#include "remedy/protected_places.h"
#include "remedy/removal_engine.h"
#include "scan/memory_registry.h"
#include "tests/engine/remedy_test_env.h"
#include "vault/quarantine_file.h"
#include "vault/quarantine_job.h"

namespace {

using remedytest::FakeHost;
using remedytest::FakeProgress;
using remedytest::MemoryEnv;

// Every slot sits under D:, with the user's folders under D:\People\ann, so a D: path can only be
// kept through this table or through a rule that needs no slot; both tests build their
// ProtectedPlaces from it.
PathVariableTable Folders() {
  PathVariableTable folders;
  folders.SetSlot(kSlotWindows, "D:\\OS");
  folders.SetSlot(kSlotSystem, "D:\\OS\\System32");
  folders.SetSlot(kSlotProgramFiles, "D:\\Apps");
  folders.SetSlot(kSlotCommonFiles, "D:\\Apps\\Shared");
  folders.SetSlot(kSlotDesktop, "D:\\People\\ann\\Desktop");
  folders.SetSlot(kSlotPersonal, "D:\\People\\ann\\My Documents");
  folders.SetSlot(kSlotAppData, "D:\\People\\ann\\Application Data");
  folders.SetSlot(kSlotCommonDesktop, "D:\\People\\All Users\\Desktop");
  return folders;
}

// Each case asks ReasonFor for a kind and a path and checks only whether the reason is non-empty.
// The cases show that case and trailing backslashes do not matter, and that a listed folder is
// kept but not its children (System32\drivers, My Documents\Evil). They show that the program's
// folder is kept with everything inside it, that any profile under the users' root is kept, and
// that registry values are never kept, even under a kept key.
TEST(ProtectedPlacesTest, Table) {
  // The program folder is given with a trailing backslash; the QuellixOther case shows that a
  // sibling sharing its prefix does not count as inside it.
  ProtectedPlaces places(Folders(), "D:\\Apps\\Quellix\\");
  struct Case {
    int kind;
    const char* path;
    bool kept;
  } cases[] = {
      {kKindFolder, "C:\\", true},
      {kKindFolder, "e:", true},
      {kKindFile, "D:\\", true},
      {kKindFolder, "D:\\OS", true},
      {kKindFolder, "d:\\os\\", true},
      {kKindFolder, "D:\\OS\\System32", true},
      {kKindFolder, "D:\\OS\\System32\\drivers", false},
      {kKindFile, "D:\\OS\\System32\\KERNEL32.DLL", true},
      {kKindObjectDll, "D:\\OS\\System32\\ntdll.dll", true},
      {kKindFile, "D:\\OS\\explorer.exe", true},
      {kKindCookie, "D:\\OS\\System32\\svchost.exe", true},
      {kKindFile, "D:\\People\\ann\\Local Settings\\Temp\\svchost.exe", false},
      {kKindFile, "D:\\OS\\System32\\evil.dll", false},
      // a process by its image
      {kKindProcess, "D:\\OS\\System32\\svchost.exe", true},
      {kKindProcess, "D:\\People\\ann\\Local Settings\\Temp\\svchost.exe", false},
      {kKindFolder, "D:\\Apps", true},
      {kKindFolder, "D:\\Apps\\Shared", true},
      {kKindFolder, "D:\\Apps\\Evil", false},
      {kKindFolder, "D:\\People", true},
      {kKindFolder, "D:\\People\\ann", true},
      {kKindFolder, "D:\\People\\bob", true},  // every profile, not only the current user's
      {kKindFolder, "D:\\People\\All Users", true},
      {kKindFolder, "D:\\People\\ann\\Desktop", true},
      {kKindFolder, "D:\\People\\ann\\My Documents", true},
      {kKindFolder, "D:\\People\\ann\\My Documents\\Evil", false},
      {kKindFile, "D:\\People\\ann\\Desktop\\evil.lnk", false},
      {kKindFolder, "D:\\People\\ann\\Application Data", true},
      {kKindFolder, "D:\\People\\ann\\Application Data\\Evil", false},
      // this program's own folder and everything in it
      {kKindFolder, "D:\\Apps\\Quellix", true},
      {kKindFile, "D:\\Apps\\Quellix\\vizuz.dat", true},
      {kKindFile, "D:\\Apps\\Quellix\\Log\\Remove\\x.log", true},
      {kKindFile, "D:\\Apps\\QuellixOther\\a.exe", false},
      // a folder that holds a protected place goes with it, so it stays
      {kKindFolder, "D:\\", true},
      {kKindFolder, "D:\\Apps\\Quellix\\..", true},
      // registry: hives and the keys the system stands on; values stay removable
      {kKindRegistryKey, "HKEY_LOCAL_MACHINE", true},
      {kKindRegistryKey, "HKEY_CURRENT_USER\\", true},
      {kKindRegistryKey, "HKEY_LOCAL_MACHINE\\SOFTWARE", true},
      {kKindRegistryKey, "hkey_local_machine\\software\\", true},
      {kKindRegistryKey, "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet", true},
      {kKindRegistryKey, "HKEY_CURRENT_USER\\Software", true},
      {kKindRegistryKey, "HKEY_CURRENT_USER\\Software\\Microsoft", true},
      {kKindRegistryKey, "HKEY_CURRENT_USER\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION", true},
      {kKindRegistryKey, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", true},
      {kKindRegistryKey, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce", true},
      {kKindRegistryKey, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\Evil", false},
      {kKindRegistryKey, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil", false},
      {kKindRegistryValue, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", false},
      {kKindRegistryValue, "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Evil", false},
  };
  // The reason is streamed into the failure message, so a wrong case shows which rule answered.
  for (const Case& c : cases) {
    std::string why = places.ReasonFor(c.kind, c.path);
    EXPECT_EQ(c.kept, !why.empty()) << c.kind << " " << c.path << ": " << why;
  }
  // Lower case here against upper case in the table: system file names match without regard to
  // case.
  EXPECT_EQ("a file Windows needs to start", places.ReasonFor(kKindFile, "D:\\OS\\System32\\kernel32.dll"));
  EXPECT_EQ("a drive root", places.ReasonFor(kKindFolder, "D:\\"));
  // A folder that holds a protected place would take it along.
  PathVariableTable deep;
  // The Windows slot lies one folder below E:\Machine, so E:\Machine is kept only because it
  // contains it.
  deep.SetSlot(kSlotWindows, "E:\\Machine\\OS");
  ProtectedPlaces deep_places(deep, "");
  // The containing rule speaks only for folders; the same path as a file gets no reason.
  EXPECT_EQ("it holds the Windows folder", deep_places.ReasonFor(kKindFolder, "E:\\Machine"));
  EXPECT_EQ("", deep_places.ReasonFor(kKindFile, "E:\\Machine"));

  // Empty slots protect nothing of theirs.
  ProtectedPlaces none(PathVariableTable(), "");
  // With every slot empty the Windows folder is no longer kept, while the drive-root and hive
  // rules, which need no slot, still answer.
  EXPECT_EQ("", none.ReasonFor(kKindFolder, "D:\\OS"));
  EXPECT_EQ("a drive root", none.ReasonFor(kKindFolder, "D:\\"));
  EXPECT_EQ("a registry hive", none.ReasonFor(kKindRegistryKey, "HKEY_USERS"));
}

// A host whose texts are its own (as the program's come from its string
// table): the messages use them, the removal log keeps its one wording.
class OwnWordingHost : public FakeHost {
 public:
  // The angle brackets let the test tell the host's wording, used in left_in_place and quarantine
  // failures, from the fixed wording written to the removal log.
  std::string Text(int id, const std::string& name) override { return "<" + FakeHost::Text(id, name) + ">"; }
};

// The Delete command leaves them, tells why in one list, and logs it; the
// quarantine leaves them too and names them with the reason.
TEST(ProtectedPlacesTest, RemovalAndQuarantineLeaveThem) {
  MemoryEnv env;
  // DeleteChecked does nothing without its log folder, so both target folders must exist first.
  env.AddFolder("C:\\Program\\Log\\Remove");
  env.AddFolder("C:\\Program\\Quarantine");
  env.AddFile("D:\\OS\\System32\\kernel32.dll", "MZ");
  env.AddFile("D:\\People\\ann\\My Documents\\letter.doc", "dear");
  env.AddFile("D:\\Temp\\evil.exe", "MZ");
  MemoryRegistry registry;
  registry.SetValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft", "v", "x");
  OwnWordingHost host;
  // The program folder comes from the Env (C:\Program\), which none of the findings lie in.
  ProtectedPlaces places(Folders(), env.ProgramFolder());

  RemovalEngine engine(&env, &registry, &host);
  engine.SetProtectedPlaces(&places);
  // Three findings are protected, each by a different rule, and the fourth, in D:\Temp, is not.
  std::vector<FoundItem> findings = {
      {kKindFile, "D:\\OS\\System32\\kernel32.dll", nullptr},
      {kKindFolder, "D:\\People\\ann\\My Documents", nullptr},
      {kKindRegistryKey, "HKEY_LOCAL_MACHINE\\SOFTWARE", nullptr},
      {kKindFile, "D:\\Temp\\evil.exe", nullptr},
  };
  std::vector<RemovalRow> rows;
  // Every row is checked and points into findings, which must stay alive until DeleteChecked
  // returns.
  for (const FoundItem& f : findings) rows.push_back({&f, true});
  RemovalOutcome outcome = engine.DeleteChecked(rows, "C:\\Program\\Log\\Remove\\");
  // Each kept row appears as "path (reason)" in row order, with the host's bracketed text.
  EXPECT_EQ((std::vector<std::string>{"D:\\OS\\System32\\kernel32.dll (<a file Windows needs to start>)",
                                      "D:\\People\\ann\\My Documents (<a shell folder>)",
                                      "HKEY_LOCAL_MACHINE\\SOFTWARE (<a registry key the system needs>)"}),
            outcome.left_in_place);
  // Only row 3 is listed for removal from the list; kept rows stay in it.
  EXPECT_EQ((std::vector<size_t>{3}), outcome.rows_to_remove);
  EXPECT_EQ("MZ", env.Data("D:\\OS\\System32\\kernel32.dll"));
  EXPECT_EQ("dear", env.Data("D:\\People\\ann\\My Documents\\letter.doc"));
  // The subkey is still there, so the protected SOFTWARE key was not removed along with its
  // children.
  EXPECT_TRUE(registry.HasKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft"));
  EXPECT_FALSE(env.Has("D:\\Temp\\evil.exe"));
  std::vector<std::string> logs = env.FilesIn("C:\\Program\\Log\\Remove");
  ASSERT_EQ(1u, logs.size());
  // The log keeps its own wording, without the host's brackets: "Kind left in place: reason" for
  // kept rows and the kind alone for the removed file.
  EXPECT_EQ(
      "D:\\OS\\System32\\kernel32.dll=File left in place: a file Windows needs to start\r\n"
      "D:\\People\\ann\\My Documents=Folder left in place: a shell folder\r\n"
      "HKEY_LOCAL_MACHINE\\SOFTWARE=Registry Key left in place: a registry key the system needs\r\n"
      "D:\\Temp\\evil.exe=File\r\n",
      env.Data(logs[0]));

  FakeProgress progress;
  // The job gets its own FakeProgress; the failures it reports are the only record of what it
  // refused.
  QuarantineJob job(&env, &registry, &host, &progress, "C:\\Program\\Quarantine\\");
  job.SetProtectedPlaces(&places);
  std::vector<QuarantineRequest> items(2);
  MakeQuarantineRequest(kQuarantineFile, "D:\\OS\\System32\\kernel32.dll", "", &items[0]);
  MakeQuarantineRequest(kQuarantineRegistryKey, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft", "", &items[1]);
  job.QuarantineAll(items);
  // The expected failures name the registry key before the file, the reverse of the request order.
  EXPECT_EQ((std::vector<std::string>{"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft (<a registry key the system needs>)",
                                      "D:\\OS\\System32\\kernel32.dll (<a file Windows needs to start>)"}),
            progress.failures);
  // Nothing refused may leave a copy in the quarantine folder.
  EXPECT_TRUE(env.FilesIn("C:\\Program\\Quarantine").empty());
  EXPECT_TRUE(registry.HasKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft"));
  EXPECT_EQ("MZ", env.Data("D:\\OS\\System32\\kernel32.dll"));
}

}  // namespace
