#include <string>

#include "base/env.h"
#include "gtest/gtest.h"
#if !defined(_WIN32)
#include <sys/stat.h>

#include "base/posix/drive_map.h"
#endif

namespace {

class EnvTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const char* name : {"a.txt", "b.txt"}) env_->RemoveFile(Path(name));
  }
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

  std::string binary("first\0\xFF\r\n", 9);
  ASSERT_TRUE(env_->WriteFileAtomically(path, binary));
  ASSERT_TRUE(env_->ReadFileToString(path, &got));
  EXPECT_EQ(got, binary);
  ASSERT_TRUE(env_->WriteFileAtomically(path, "second"));
  ASSERT_TRUE(env_->ReadFileToString(path, &got));
  EXPECT_EQ(got, "second");

  auto file = env_->OpenSequential(path);
  ASSERT_NE(file, nullptr);
  char buf[4];
  size_t n = 0;
  std::string pieces;
  do {
    ASSERT_TRUE(file->Read(sizeof(buf), buf, &n));
    pieces.append(buf, n);
  } while (n > 0);
  EXPECT_EQ(pieces, "second");
  file.reset();

  EXPECT_TRUE(env_->RemoveFile(path));
  EXPECT_FALSE(env_->FileExists(path));
  EXPECT_FALSE(env_->RemoveFile(path));
}

TEST_F(EnvTest, AFailedWriteLeavesNothingBehind) {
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
  for (const Case& c : cases) EXPECT_EQ(map.ToHost(c.in), c.out) << c.in;

  std::string win;
  ASSERT_TRUE(map.ToWindows("/mnt/win/A/B", &win));
  EXPECT_EQ(win, "C:\\A\\B");
  ASSERT_TRUE(map.ToWindows("/srv/d", &win));
  EXPECT_EQ(win, "D:\\");
  EXPECT_FALSE(map.ToWindows("/mnt/winter/x", &win));  // a sibling, not inside
  EXPECT_FALSE(map.ToWindows("/etc", &win));
  map.Clear();
  EXPECT_EQ(map.ToHost("C:\\A"), "C:\\A");
}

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
#endif
