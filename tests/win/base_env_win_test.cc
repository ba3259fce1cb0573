// The Win32 Env and upper-casing against Wine's real files, sharing rules
// and code page.
#include <windows.h>

#include <string>

#include "base/cp1252.h"
#include "base/env.h"
#include "base/text.h"
#include "gtest/gtest.h"

namespace {

class EnvWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = env_->ProgramFolder() + "env_win_test.dat";
    ASSERT_TRUE(env_->WriteFileAtomically(path_, "old contents"));
  }
  void TearDown() override { env_->RemoveFile(path_); }

  // Files beside path_ left over from a write.
  int Leftovers() {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((path_ + ".~tmp*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return 0;
    int n = 0;
    do ++n;
    while (FindNextFileA(h, &fd));
    FindClose(h);
    return n;
  }

  Env* env_ = Env::Default();
  std::string path_;
};

}  // namespace

TEST_F(EnvWinTest, ProgramFolderIsTheExecutablesFolder) {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string folder = env_->ProgramFolder();
  EXPECT_EQ(std::string(exe).rfind('\\') + 1, folder.size());
  EXPECT_EQ(std::string(exe).substr(0, folder.size()), folder);
}

TEST_F(EnvWinTest, AWriteThatCannotCompleteKeepsTheOldFile) {
  // Another process-like handle holds the file without delete sharing, so
  // the final replace is refused.
  HANDLE holder = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(env_->WriteFileAtomically(path_, "new contents"));
  CloseHandle(holder);

  std::string got;
  ASSERT_TRUE(env_->ReadFileToString(path_, &got));
  EXPECT_EQ(got, "old contents");
  EXPECT_EQ(Leftovers(), 0);

  ASSERT_TRUE(env_->WriteFileAtomically(path_, "new contents"));
  ASSERT_TRUE(env_->ReadFileToString(path_, &got));
  EXPECT_EQ(got, "new contents");
  EXPECT_EQ(Leftovers(), 0);
}

TEST_F(EnvWinTest, SharingRulesOfTheTwoReads) {
  // A writer that lets others read and write: ReadFileToString still reads,
  // OpenSequential (which denies writers) cannot open.
  HANDLE writer = CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  std::string got;
  EXPECT_TRUE(env_->ReadFileToString(path_, &got));
  EXPECT_EQ(got, "old contents");
  EXPECT_EQ(env_->OpenSequential(path_), nullptr);
  CloseHandle(writer);

  // A reader that denies writers does not stop either of ours.
  HANDLE reader = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(env_->ReadFileToString(path_, &got));
  auto file = env_->OpenSequential(path_);
  EXPECT_NE(file, nullptr);
  file.reset();

  // A handle that shares nothing locks both out.
  CloseHandle(reader);
  HANDLE exclusive = CreateFileA(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(env_->ReadFileToString(path_, &got));
  EXPECT_EQ(env_->OpenSequential(path_), nullptr);
  CloseHandle(exclusive);
}

// Upper-casing answers as CharUpperBuffA does for every byte, whatever the
// code page; on Windows-1252 that is the code page's own table, which the
// native build uses too.
TEST(UpperCaseWinTest, AgreesWithCharUpperBuffAndOnWindows1252WithTheNativeTable) {
  for (int b = 1; b < 256; ++b) {
    std::string ours(1, static_cast<char>(b));
    UpperCaseInPlace(&ours);
    char system = static_cast<char>(b);
    CharUpperBuffA(&system, 1);
    EXPECT_EQ(ours[0], system) << "byte 0x" << std::hex << b;
    if (GetACP() == 1252) {
      EXPECT_EQ(static_cast<unsigned char>(ours[0]), Cp1252Upper(static_cast<unsigned char>(b)))
          << "byte 0x" << std::hex << b;
    }
  }
  std::string text = "c:\\Program Files\\caf\xe9\\\xff.exe";
  std::string expected = text;
  CharUpperBuffA(&expected[0], static_cast<DWORD>(expected.size()));
  UpperCaseInPlace(&text);
  EXPECT_EQ(text, expected);
}
