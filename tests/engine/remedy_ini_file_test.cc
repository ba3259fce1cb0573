// The INI store behind WININIT.INI scheduling.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "remedy/ini_file.h"

namespace {

// Sections as "[name]{k=v|k=v}" for compact expectations.
std::string Dump(const CIniFile& ini) {
  std::string out;
  for (const auto& section : ini.sections()) {
    out += "[" + section.name + "]{";
    for (size_t i = 0; i < section.entries.size(); ++i) {
      if (i) out += "|";
      out += section.entries[i].first + "=" + section.entries[i].second;
    }
    out += "}";
  }
  return out;
}

struct LoadCase {
  const char* text;
  bool ok;
  const char* sections;
};

TEST(RemedyIniFileTest, LoadRules) {
  const LoadCase cases[] = {
      {"", true, ""},
      {"[rename]\r\nNULL=C:\\A.DLL\r\n", true, "[rename]{NULL=C:\\A.DLL}"},
      // LF-only lines, comments and empty lines skipped
      {"; note\n\n[a]\n;x=1\nk=v\n\n", true, "[a]{k=v}"},
      // further "=" stay in the value; an empty value is kept
      {"[a]\r\nk=v=w==\r\nempty=\r\n=novalue\r\n", true, "[a]{k=v=w==|empty=|=novalue}"},
      // a repeated header continues its section; duplicate keys all kept
      {"[a]\nk=1\n[b]\nx=y\n[a]\nk=2\n", true, "[a]{k=1|k=2}[b]{x=y}"},
      // empty name and brackets inside
      {"[]\nk=v\n[x]y]\n", true, "[]{k=v}[x]y]{}"},
      // entry before any header: fails, nothing read
      {"k=v\n[a]\nx=y\n", false, ""},
      // a line without "=" ends the load; what was read stays
      {"[a]\nk=v\njunk\n[b]\nx=y\n", false, "[a]{k=v}"},
      // an unclosed header is an entry line without "="
      {"[a]\n[b\nx=y\n", false, "[a]{}"},
      // a blank-looking line of spaces is an entry without "="
      {"[a]\n  \nk=v\n", false, "[a]{}"},
      // last line without a line end
      {"[a]\nk=v", true, "[a]{k=v}"},
  };
  for (const LoadCase& c : cases) {
    CIniFile ini;
    EXPECT_EQ(c.ok, ini.LoadFromText(c.text)) << c.text;
    EXPECT_EQ(c.sections, Dump(ini)) << c.text;
  }
}

TEST(RemedyIniFileTest, AddEntryAppendsInOrderAndMatchesSectionsWithoutCase) {
  CIniFile ini;
  ASSERT_TRUE(ini.LoadFromText("[boot]\nshell=x\n[Rename]\nNULL=C:\\OLD.DLL\n"));
  ini.AddEntry("rename", "NULL", "C:\\A.DLL");
  ini.AddEntry("rename", "NULL", "C:\\B.DLL");
  ini.AddEntry("new", "k", "v");
  EXPECT_EQ("[boot]{shell=x}[Rename]{NULL=C:\\OLD.DLL|NULL=C:\\A.DLL|NULL=C:\\B.DLL}[new]{k=v}",
            Dump(ini));
}

TEST(RemedyIniFileTest, SaveFormat) {
  CIniFile ini;
  ini.AddEntry("rename", "NULL", "C:\\A B\\x=y.dll");
  ini.AddEntry("rename", "", "dropped: empty key");
  ini.AddEntry("empty", "", "");
  ini.AddEntry("other", "k", "");
  EXPECT_EQ(
      "[rename]\r\nNULL=C:\\A B\\x=y.dll\r\n\r\n"
      "[empty]\r\n\r\n"
      "[other]\r\nk=\r\n\r\n",
      ini.ToText());
}

class RemedyIniFileDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = ::testing::TempDir() + "qx_ini_" + info->name() + ".ini";
    std::remove(path_.c_str());
  }
  void TearDown() override { std::remove(path_.c_str()); }

  std::string ReadBack() {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void WriteFile(const std::string& text) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << text;
  }

  std::string path_;
};

TEST_F(RemedyIniFileDiskTest, LoadAddSaveRoundTrip) {
  WriteFile("; comment\r\n[boot]\r\nshell=explorer.exe\r\n[rename]\r\nNUL=C:\\X\r\n");
  CIniFile ini;
  ini.SetFilePath(path_);
  ASSERT_TRUE(ini.Load());
  ini.AddEntry("rename", "NULL", "C:\\LOCKED.DLL");
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(
      "[boot]\r\nshell=explorer.exe\r\n\r\n"
      "[rename]\r\nNUL=C:\\X\r\nNULL=C:\\LOCKED.DLL\r\n\r\n",
      ReadBack());
}

TEST_F(RemedyIniFileDiskTest, MissingFileFailsToLoadAndSaveCreatesIt) {
  std::remove(path_.c_str());
  CIniFile ini;
  ini.SetFilePath(path_);
  EXPECT_FALSE(ini.Load());
  EXPECT_TRUE(ini.sections().empty());
  ini.AddEntry("rename", "NULL", "C:\\A");
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ("[rename]\r\nNULL=C:\\A\r\n\r\n", ReadBack());
}

TEST_F(RemedyIniFileDiskTest, SaveIntoMissingFolderFails) {
  CIniFile ini;
  ini.SetFilePath(path_ + "_no_such_dir/WININIT.INI");
  ini.AddEntry("rename", "NULL", "C:\\A");
  EXPECT_FALSE(ini.Save());
}

TEST(RemedyIniFileTest, FilePathForName) {
  struct Case {
    const char* name;
    const char* folder;
    const char* path;
  } cases[] = {
      {"WININIT.INI", "C:\\WINDOWS", "C:\\WINDOWS\\WININIT.INI"},
      // a folder that ends in "\" (a drive root) gives no doubled backslash
      {"WININIT.INI", "C:\\", "C:\\WININIT.INI"},
      {"sub\\\\x.ini", "C:\\WIN\\\\", "C:\\WIN\\sub\\x.ini"},
      // runs of three collapse pairwise to one
      {"\\\\\\x.ini", "C:\\W", "C:\\W\\x.ini"},
      // a name with ":" is taken as it stands, backslashes untouched
      {"D:\\\\a.ini", "C:\\WINDOWS", "D:\\\\a.ini"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.path, IniFilePathFor(c.name, c.folder)) << c.name;
}

}  // namespace
