// What removal and restore rely on from every Env: the same cases run
// against the platform's Env (POSIX natively, Win32 under Wine) and the
// in-memory Env of the remedy tests, so that the stand-in cannot drift from
// the systems it stands for.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/env.h"
#include "remedy_test_env.h"
#include "scan_test_util.h"

namespace {

// One Env with a fresh empty folder to work in, and the few things a test
// must arrange that an Env cannot do itself.
class EnvUnderTest {
 public:
  virtual ~EnvUnderTest() = default;
  virtual Env* env() = 0;
  // The working folder, without a trailing separator.
  virtual std::string Root() = 0;
  virtual void MakeFolder(const std::string& relative) = 0;
  virtual bool MakeReadOnly(const std::string& relative) = 0;
  // A link at relative to the folder target (both below the root).
  virtual bool MakeFolderLink(const std::string& target, const std::string& relative) = 0;

  std::string Path(const std::string& relative) { return Root() + "\\" + relative; }
  void WriteFile(const std::string& relative, const std::string& data) {
    std::unique_ptr<WritableFile> file = env()->NewWritableFile(Path(relative));
    ASSERT_NE(file, nullptr) << relative;
    ASSERT_TRUE(file->Append(data));
    ASSERT_TRUE(file->Close());
  }
  std::string Read(const std::string& relative) {
    std::string data;
    return env()->ReadFileToString(Path(relative), &data) ? data : "<none>";
  }
};

// The platform's Env over a scratch folder: a mapped drive natively, the
// temporary folder under Windows.
class SystemEnv : public EnvUnderTest {
 public:
  Env* env() override { return Env::Default(); }
  std::string Root() override { return scratch_.root(); }
  void MakeFolder(const std::string& relative) override { scratch_.Folder(relative); }
  bool MakeReadOnly(const std::string& relative) override {
#ifdef _WIN32
    return SetFileAttributesA(Path(relative).c_str(), FILE_ATTRIBUTE_READONLY) != 0;
#else
    return chmod(scratch_.Host(relative).c_str(), 0444) == 0;
#endif
  }
  bool MakeFolderLink(const std::string& target, const std::string& relative) override {
    return scratch_.Symlink(target, relative);
  }

 private:
  scantest::ScratchFolder scratch_;
};

class MemoryEnvUnderTest : public EnvUnderTest {
 public:
  MemoryEnvUnderTest() { env_.AddFolder(Root()); }
  Env* env() override { return &env_; }
  std::string Root() override { return "C:\\contract"; }
  void MakeFolder(const std::string& relative) override { env_.AddFolder(Path(relative)); }
  bool MakeReadOnly(const std::string& relative) override {
    if (!env_.Has(Path(relative))) return false;
    env_.AddFile(Path(relative), env_.Data(Path(relative)), true);
    return true;
  }
  bool MakeFolderLink(const std::string&, const std::string& relative) override {
    env_.AddLink(Path(relative));
    return true;
  }

 private:
  remedytest::MemoryEnv env_;
};

class EnvContractTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (std::string(GetParam()) == "memory")
      subject_ = std::make_unique<MemoryEnvUnderTest>();
    else
      subject_ = std::make_unique<SystemEnv>();
    env_ = subject_->env();
  }

  std::unique_ptr<EnvUnderTest> subject_;
  Env* env_ = nullptr;
};

TEST_P(EnvContractTest, RenameNoReplaceTakesOnlyAFreeName) {
  struct Case {
    const char* what;
    const char* existing;  // what is at the new name before: "", "file" or "folder"
    bool source_exists;
    bool renamed;
  };
  const Case cases[] = {
      {"free name", "", true, true},
      {"a file is there", "file", true, false},
      {"a folder is there", "folder", true, false},
      {"no source", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    subject_->MakeFolder(c.what);
    const std::string from = std::string(c.what) + "\\from.dat";
    const std::string to = std::string(c.what) + "\\to.dat";
    if (c.source_exists) subject_->WriteFile(from, "new bytes");
    if (std::string(c.existing) == "file") subject_->WriteFile(to, "old bytes");
    if (std::string(c.existing) == "folder") {
      subject_->MakeFolder(to);
      subject_->WriteFile(to + "\\inside", "kept");
    }

    EXPECT_EQ(env_->RenameNoReplace(subject_->Path(from), subject_->Path(to)), c.renamed);

    if (c.renamed) {
      EXPECT_FALSE(env_->FileExists(subject_->Path(from)));
      EXPECT_EQ(subject_->Read(to), "new bytes");
    } else {
      EXPECT_EQ(subject_->Read(from), c.source_exists ? "new bytes" : "<none>");
      const std::string existing = c.existing;
      if (existing == "file") {
        EXPECT_EQ(subject_->Read(to), "old bytes");
      } else if (existing == "folder") {
        EXPECT_EQ(subject_->Read(to + "\\inside"), "kept");
      } else {
        EXPECT_FALSE(env_->FileExists(subject_->Path(to)));
      }
    }
  }
}

TEST_P(EnvContractTest, MakeWritableClearsReadOnlyAndKeepsTheBytes) {
  subject_->WriteFile("locked.txt", "contents");
  ASSERT_TRUE(subject_->MakeReadOnly("locked.txt"));
  FileStat stat;
  ASSERT_TRUE(env_->Stat(subject_->Path("locked.txt"), &stat));
  EXPECT_TRUE(stat.read_only);
  EXPECT_FALSE(stat.folder);

  uint32_t error = 0;
  EXPECT_TRUE(env_->MakeWritable(subject_->Path("locked.txt"), &error));
  ASSERT_TRUE(env_->Stat(subject_->Path("locked.txt"), &stat));
  EXPECT_FALSE(stat.read_only);
  EXPECT_EQ(subject_->Read("locked.txt"), "contents");
  EXPECT_TRUE(env_->RemoveFile(subject_->Path("locked.txt"), &error));

  // Nothing there: refused, and said so.
  EXPECT_FALSE(env_->MakeWritable(subject_->Path("missing.txt"), &error));
  EXPECT_EQ(error, kErrorFileNotFound);
}

TEST_P(EnvContractTest, StatTellsFilesFoldersAndLinksApart) {
  subject_->MakeFolder("target");
  subject_->WriteFile("target\\inside.txt", "x");
  subject_->WriteFile("plain.txt", "y");
  ASSERT_TRUE(subject_->MakeFolderLink("target", "link"));
  struct Case {
    const char* relative;
    bool folder;
    bool link;
  };
  const Case cases[] = {
      {"plain.txt", false, false},
      {"target", true, false},
      {"link", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    FileStat stat;
    ASSERT_TRUE(env_->Stat(subject_->Path(c.relative), &stat));
    EXPECT_EQ(stat.folder, c.folder);
    EXPECT_EQ(stat.link, c.link);
  }
  FileStat stat;
  uint32_t error = 0;
  EXPECT_FALSE(env_->Stat(subject_->Path("missing"), &stat, &error));
  EXPECT_EQ(error, kErrorFileNotFound);
}

// A look that finds nothing says so with one of the two "not found" codes,
// whatever the reason nothing can be there: removal counts only those as
// gone, and any other failed look as unknown.
TEST_P(EnvContractTest, StatSaysNothingIsThere) {
  subject_->WriteFile("plain.txt", "y");
  for (const char* relative :
       {"missing.txt", "missing\\deeper.txt", "plain.txt\\under.txt", "bad?name.txt", "bad<name>.txt"}) {
    SCOPED_TRACE(relative);
    FileStat stat;
    uint32_t error = 0;
    EXPECT_FALSE(env_->Stat(subject_->Path(relative), &stat, &error));
    EXPECT_TRUE(error == kErrorFileNotFound || error == kErrorPathNotFound) << error;
  }
}

TEST_P(EnvContractTest, RemovingAFolderNeverEntersALinkOrAFullFolder) {
  subject_->MakeFolder("target");
  subject_->WriteFile("target\\inside.txt", "kept");
  ASSERT_TRUE(subject_->MakeFolderLink("target", "link"));

  // A link goes as a link (Wine keeps one whose target holds files), and
  // what it points at stays whole either way.
  uint32_t error = 0;
  if (env_->RemoveFolder(subject_->Path("link"), &error)) {
    FileStat stat;
    EXPECT_FALSE(env_->Stat(subject_->Path("link"), &stat));
  }
  EXPECT_EQ(subject_->Read("target\\inside.txt"), "kept");

  // A folder with something in it is refused as not empty, and kept.
  EXPECT_FALSE(env_->RemoveFolder(subject_->Path("target"), &error));
  EXPECT_EQ(error, kErrorFolderNotEmpty);
  EXPECT_EQ(subject_->Read("target\\inside.txt"), "kept");

  ASSERT_TRUE(env_->RemoveFile(subject_->Path("target\\inside.txt")));
  EXPECT_TRUE(env_->RemoveFolder(subject_->Path("target"), &error));
  EXPECT_FALSE(env_->FileExists(subject_->Path("target")));
}

INSTANTIATE_TEST_SUITE_P(Envs, EnvContractTest, ::testing::Values("system", "memory"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
