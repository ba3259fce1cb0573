/*
 * Tests the default Env against the real disk, and on non-Windows builds the DriveMap that turns
 * drive-letter paths into host paths. The EnvTest cases work on env_test_ files in the program
 * folder and remove them in TearDown. The DriveMap cases first check a map on its own, then the
 * process-wide map that the native Env goes through, including confined drives that refuse paths
 * which climb out or pass through links. Every test that adds to ProcessDriveMap clears it at its
 * end, so later tests see no mapping.
 */
#include <string>

#include "base/env.h"
#include "gtest/gtest.h"
#if !defined(_WIN32)
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "base/posix/drive_map.h"
#endif

namespace {

class EnvTest : public ::testing::Test {
 protected:
  // Both names are removed whether or not the test made them; a missing file only makes RemoveFile
  // fail, and that result is ignored.
  void TearDown() override {
    for (const char* name : {"a.txt", "b.txt"}) env_->RemoveFile(Path(name));
  }
  // ProgramFolder ends with its separator, as the first test checks, so plain concatenation names
  // a file inside it.
  std::string Path(const std::string& name) { return env_->ProgramFolder() + "env_test_" + name; }

  Env* env_ = Env::Default();
};

}  // namespace

TEST_F(EnvTest, ProgramFolderEndsWithItsSeparator) {
  std::string folder = env_->ProgramFolder();
  ASSERT_FALSE(folder.empty());
#if defined(_WIN32)
  EXPECT_EQ(folder.back(), '\\');
#else
  EXPECT_EQ(folder.back(), '/');
#endif
  EXPECT_TRUE(env_->FileExists(folder));
}

TEST_F(EnvTest, WriteReplaceReadRemove) {
  std::string path = Path("a.txt"), got;
  EXPECT_FALSE(env_->FileExists(path));
  EXPECT_FALSE(env_->ReadFileToString(path, &got));
  EXPECT_EQ(env_->OpenSequential(path), nullptr);

  // Nine bytes holding a NUL, 0xFF and CR LF, with the length given because the literal has a NUL
  // in it: the round trip must neither stop at the NUL nor translate line ends.
  std::string binary("first\0\xFF\r\n", 9);
  ASSERT_TRUE(env_->WriteFileAtomically(path, binary));
  ASSERT_TRUE(env_->ReadFileToString(path, &got));
  EXPECT_EQ(got, binary);
  // The shorter second write must replace the first whole, leaving no tail of the nine earlier
  // bytes.
  ASSERT_TRUE(env_->WriteFileAtomically(path, "second"));
  ASSERT_TRUE(env_->ReadFileToString(path, &got));
  EXPECT_EQ(got, "second");

  auto file = env_->OpenSequential(path);
  ASSERT_NE(file, nullptr);
  // With a 4-byte buffer, "second" comes back as reads of 4, then 2, then 0, and the 0 ends the
  // loop.
  char buf[4];
  size_t n = 0;
  std::string pieces;
  do {
    ASSERT_TRUE(file->Read(sizeof(buf), buf, &n));
    pieces.append(buf, n);
  } while (n > 0);
  EXPECT_EQ(pieces, "second");
  // The file is closed before removal, since an open handle can keep a file from being deleted on
  // Windows.
  file.reset();

  EXPECT_TRUE(env_->RemoveFile(path));
  EXPECT_FALSE(env_->FileExists(path));
  // A second removal of the same path reports failure.
  EXPECT_FALSE(env_->RemoveFile(path));
}

TEST_F(EnvTest, AFailedWriteLeavesNothingBehind) {
  // The folder is never created, so the write must fail without creating that folder or anything
  // else.
  std::string missing_folder = Path("no_such_folder");
#if defined(_WIN32)
  std::string path = missing_folder + "\\x.txt";
#else
  std::string path = missing_folder + "/x.txt";
#endif
  EXPECT_FALSE(env_->WriteFileAtomically(path, "data"));
  EXPECT_FALSE(env_->FileExists(missing_folder));
}

#if !defined(_WIN32)
// AddOption takes "letter=path": "C/mnt" has no '=', "1=/x" has no letter, and an empty path is
// refused. Letters match in either case, so 'd' serves "D:".
TEST(DriveMapTest, TranslatesMappedDrivesOnly) {
  DriveMap map;
  EXPECT_TRUE(map.Empty());
  ASSERT_TRUE(map.AddOption("C=/mnt/win/"));
  ASSERT_TRUE(map.Add('d', "/srv/d"));
  EXPECT_FALSE(map.AddOption("C/mnt"));
  EXPECT_FALSE(map.AddOption("1=/x"));
  EXPECT_FALSE(map.Add('E', ""));

  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"C:\\A\\B", "/mnt/win/A/B"},
      {"c:\\WINDOWS\\x.dll", "/mnt/win/WINDOWS/x.dll"},
      {"D:\\", "/srv/d/"},
      {"D:", "/srv/d"},
      {"C:/A/B", "/mnt/win/A/B"},
      {"E:\\A\\B", "E:\\A\\B"},          // not mapped
      {"/tmp/x\\y", "/tmp/x\\y"},        // a host path
      {"relative\\x", "relative\\x"},
      {"", ""},
  };
  // The mapped folder's trailing slash is not doubled ("C:\A\B" gives "/mnt/win/A/B"), and
  // unmapped drives, host paths, relative paths and "" come back unchanged.
  for (const Case& c : cases) EXPECT_EQ(map.ToHost(c.in), c.out) << c.in;

  std::string win;
  // ToWindows matches a mapped folder only at a path boundary, so "/mnt/winter" is outside
  // "/mnt/win".
  ASSERT_TRUE(map.ToWindows("/mnt/win/A/B", &win));
  EXPECT_EQ(win, "C:\\A\\B");
  ASSERT_TRUE(map.ToWindows("/srv/d", &win));
  EXPECT_EQ(win, "D:\\");
  EXPECT_FALSE(map.ToWindows("/mnt/winter/x", &win));  // a sibling, not inside
  EXPECT_FALSE(map.ToWindows("/etc", &win));
  map.Clear();
  EXPECT_EQ(map.ToHost("C:\\A"), "C:\\A");
}

// The native Env resolves Q: through the process map, in either letter case, and writes into the
// real host folder.
TEST(DriveMapTest, TheNativeEnvUsesTheProcessMap) {
  Env* env = Env::Default();
  std::string host = env->ProgramFolder() + "drive_map_test";
  mkdir(host.c_str(), 0755);
  ASSERT_TRUE(ProcessDriveMap().Add('Q', host));
  EXPECT_TRUE(env->WriteFileAtomically("Q:\\file.txt", "via Q"));
  std::string got;
  EXPECT_TRUE(env->ReadFileToString(host + "/file.txt", &got));
  EXPECT_EQ(got, "via Q");
  EXPECT_TRUE(env->FileExists("q:\\file.txt"));
  EXPECT_TRUE(env->RemoveFile("Q:\\file.txt"));
  ProcessDriveMap().Clear();
  rmdir(host.c_str());
}

// A confined drive refuses any "..", even one that would stay inside (A\..\B), as well as
// drive-less and UNC paths and unmapped letters. Slashes and "." are normalised, and the root
// loses its trailing slash. A drive added with Add is given back as a plain host path.
TEST(DriveMapTest, AConfinedDriveIsNeverLeft) {
  DriveMap map;
  ASSERT_TRUE(map.AddConfined('C', "/mnt/win/"));
  ASSERT_TRUE(map.Add('D', "/srv/d"));
  struct Case {
    const char* in;
    HostPlace::Kind kind;
    const char* where;  // the relative path below the volume, or the host path
  } cases[] = {
      {"C:\\A\\B", HostPlace::kBeneath, "A/B"},
      {"c:/A//./B\\", HostPlace::kBeneath, "A/B"},
      {"C:\\", HostPlace::kBeneath, ""},
      {"C:\\A\\..\\B", HostPlace::kRefused, ""},
      {"C:\\..\\..\\etc\\passwd", HostPlace::kRefused, ""},
      {"C:..", HostPlace::kRefused, ""},
      {"/mnt/win/Users/x", HostPlace::kBeneath, "Users/x"},
      {"/mnt/win/../etc", HostPlace::kRefused, ""},
      {"/mnt/winter/x", HostPlace::kHost, "/mnt/winter/x"},  // a sibling, not inside
      {"E:\\x", HostPlace::kRefused, ""},                    // no such drive
      {"\\etc\\passwd", HostPlace::kRefused, ""},           // no drive: the working folder
      {"\\\\server\\share\\x", HostPlace::kRefused, ""},
      {"D:\\A", HostPlace::kHost, "/srv/d/A"},  // given by the user as it is
      {"/tmp/own.dat", HostPlace::kHost, "/tmp/own.dat"},
  };
  for (const Case& c : cases) {
    HostPlace place = map.Locate(c.in);
    EXPECT_EQ(place.kind, c.kind) << c.in;
    if (place.kind == HostPlace::kBeneath) {
      EXPECT_EQ(place.root, "/mnt/win") << c.in;
      EXPECT_EQ(place.relative, c.where) << c.in;
    } else if (place.kind == HostPlace::kHost) {
      EXPECT_EQ(place.host, c.where) << c.in;
    }
  }
}

// The native Env on a confined drive whose folders hold links to the host:
// nothing is read, written, listed or deleted through them; a link itself
// may go, what it names stays.
TEST(DriveMapTest, TheEnvDoesNotLeaveAConfinedDrive) {
  namespace fs = std::filesystem;
  // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable array.
  char pattern[] = "/tmp/qxconfinedXXXXXX";
  const std::string top = mkdtemp(pattern);
  const std::string volume = top + "/volume", host = top + "/host";
  fs::create_directories(volume + "/Users/bob");
  fs::create_directories(host + "/inner");
  std::ofstream(host + "/secret.txt") << "host";
  std::ofstream(host + "/inner/x.txt") << "host";
  std::ofstream(volume + "/Users/bob/own.txt") << "volume";
  // Two links inside the volume, one to the host folder and one to a host file, are the ways out
  // that each refused case tries.
  fs::create_symlink(host, volume + "/Users/bob/Local");
  fs::create_symlink(host + "/secret.txt", volume + "/Users/bob/file.lnk");
  ASSERT_TRUE(ProcessDriveMap().AddConfined('C', volume));
  Env* env = Env::Default();
  std::string text;
  std::vector<std::string> names;
  uint64_t size = 0;
  FileStat stat;
  struct Case {
    const char* name;
    std::function<bool()> act;  // true when the Env did it
  } refused[] = {
      {"read through a link", [&] { return env->ReadFileToString("C:\\Users\\bob\\Local\\secret.txt", &text); }},
      {"read a link to a file", [&] { return env->ReadFileToString("C:\\Users\\bob\\file.lnk", &text); }},
      {"open a link to a file", [&] { return env->OpenSequential("C:\\Users\\bob\\file.lnk") != nullptr; }},
      {"read by climbing", [&] { return env->ReadFileToString("C:\\..\\host\\secret.txt", &text); }},
      {"read by its host path", [&] { return env->ReadFileToString(volume + "/Users/bob/Local/secret.txt", &text); }},
      {"list through a link", [&] { return env->ListFolder("C:\\Users\\bob\\Local", &names); }},
      {"size through a link", [&] { return env->GetFileSize("C:\\Users\\bob\\Local\\secret.txt", &size); }},
      {"stat through a link", [&] { return env->Stat("C:\\Users\\bob\\Local\\inner", &stat); }},
      {"delete through a link", [&] { return env->RemoveFile("C:\\Users\\bob\\Local\\secret.txt"); }},
      {"delete a folder through a link", [&] { return env->RemoveFolder("C:\\Users\\bob\\Local\\inner"); }},
      {"write through a link", [&] { return env->WriteFileAtomically("C:\\Users\\bob\\Local\\new.txt", "v"); }},
      {"create through a link", [&] { return env->NewWritableFile("C:\\Users\\bob\\Local\\new.txt") != nullptr; }},
      {"write over a link", [&] { return env->NewWritableFile("C:\\Users\\bob\\file.lnk") != nullptr; }},
      {"move a file out", [&] { return env->RenameReplacing("C:\\Users\\bob\\own.txt", "C:\\Users\\bob\\Local\\o.txt"); }},
      {"move a host file in", [&] { return env->RenameNoReplace("C:\\Users\\bob\\Local\\secret.txt", "C:\\s.txt"); }},
      {"make a host file writable", [&] { return env->MakeWritable("C:\\Users\\bob\\file.lnk"); }},
      {"a drive that is not mapped", [&] { return env->FileExists("Z:\\x"); }},
  };
  // Each attempt must report failure, whether the path climbs out, passes through a link or names
  // an unmapped drive.
  for (const Case& c : refused) EXPECT_FALSE(c.act()) << c.name;
  // The volume's own files work as ever; a link to a folder is a link.
  EXPECT_TRUE(env->ReadFileToString("C:\\Users\\bob\\own.txt", &text));
  EXPECT_EQ(text, "volume");
  ASSERT_TRUE(env->Stat("C:\\Users\\bob\\Local", &stat));
  EXPECT_TRUE(stat.link);
  // Removing the link drops the link itself, while host/secret.txt stays, as the scan below
  // checks.
  EXPECT_TRUE(env->RemoveFile("C:\\Users\\bob\\file.lnk"));  // the link, not the file
  EXPECT_TRUE(env->RemoveFolder("C:\\Users\\bob\\Local"));
  size_t more = 0;
  EXPECT_FALSE(ProcessDriveMap().TakeRefusals(&more).empty());
  ProcessDriveMap().Clear();

  // The host tree is read back by host path after Clear: only inner, secret.txt and x.txt with
  // their first contents may be left, with no new.txt or o.txt.
  std::map<std::string, std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(host)) {
    std::string bytes;
    if (entry.is_regular_file()) env->ReadFileToString(entry.path().string(), &bytes);
    left[entry.path().filename().string()] = bytes;
  }
  EXPECT_EQ(left, (std::map<std::string, std::string>{{"inner", ""}, {"secret.txt", "host"}, {"x.txt", "host"}}));
  // An s.txt at the volume root would mean the host file had been moved in.
  EXPECT_FALSE(fs::exists(volume + "/s.txt"));
  fs::remove_all(top);
}
#endif
