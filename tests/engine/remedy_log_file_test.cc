// The scan and removal logs: entry bytes, fresh names, missing folders.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "db/threat_record.h"
#include "remedy/log_file.h"
#include "scan/found_item.h"

namespace {

// Reads in binary so CR LF pairs and bytes above 0x7F come back as written; a file that cannot be
// opened reads back as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A scan entry is the threat's name, then a tab-indented type line and a tab-indented path line,
// each ending in CR LF; a removal line is path=type. Kinds 0 to 6 each have a type text, and a
// path holding "=" is written as it stands.
TEST(RemedyLogFormatTest, Entries) {
  ThreatRecord threat;
  threat.name = "Bargain Buddy";
  struct Case {
    int kind;
    const char* path;
    const char* scan;
    const char* removal;
  } cases[] = {
      {0, "EVIL.EXE", "Bargain Buddy\r\n\tProcess\r\n\tEVIL.EXE\r\n", "EVIL.EXE=Process\r\n"},
      {1, "C:\\a.dll", "Bargain Buddy\r\n\tObject/DLL\r\n\tC:\\a.dll\r\n",
       "C:\\a.dll=Object/DLL\r\n"},
      {2, "HKEY_LOCAL_MACHINE\\Software\\X\\v",
       "Bargain Buddy\r\n\tRegistry Value\r\n\tHKEY_LOCAL_MACHINE\\Software\\X\\v\r\n",
       "HKEY_LOCAL_MACHINE\\Software\\X\\v=Registry Value\r\n"},
      {3, "HKEY_USERS\\K", "Bargain Buddy\r\n\tRegistry Key\r\n\tHKEY_USERS\\K\r\n",
       "HKEY_USERS\\K=Registry Key\r\n"},
      {4, "C:\\f=g.exe", "Bargain Buddy\r\n\tFile\r\n\tC:\\f=g.exe\r\n", "C:\\f=g.exe=File\r\n"},
      {5, "C:\\D\\", "Bargain Buddy\r\n\tFolder\r\n\tC:\\D\\\r\n", "C:\\D\\=Folder\r\n"},
      {6, "C:\\c\\u@x[1].txt", "Bargain Buddy\r\n\tCookie\r\n\tC:\\c\\u@x[1].txt\r\n",
       "C:\\c\\u@x[1].txt=Cookie\r\n"},
      // an unknown kind has no type text
      {7, "p", "Bargain Buddy\r\n\t\r\n\tp\r\n", "p=\r\n"},
      {-1, "", "Bargain Buddy\r\n\t\r\n\t\r\n", "=\r\n"},
  };
  for (const Case& c : cases) {
    FoundItem finding{c.kind, c.path, &threat};
    EXPECT_EQ(c.scan, ScanLogEntry(finding)) << c.kind;
    EXPECT_EQ(c.removal, RemovalLogLine(finding)) << c.kind;
  }
  // With no threat record the name line is empty but still ends in CR LF.
  FoundItem orphan{4, "C:\\x", nullptr};
  EXPECT_EQ("\r\n\tFile\r\n\tC:\\x\r\n", ScanLogEntry(orphan));
}

// Each Open in the same folder makes a new name: 36 lowercase hex digits with dashes at 8, 13, 18
// and 23, then ".log", 40 characters in all.
TEST(RemedyLogFileTest, FreshNamesAndExactBytes) {
  std::string folder = ::testing::TempDir();
  CLogFile first, second;
  ASSERT_TRUE(first.Open(folder));
  ASSERT_TRUE(second.Open(folder));
  EXPECT_NE(first.path(), second.path());
  std::string name = first.path().substr(folder.size());
  ASSERT_EQ(40u, name.size()) << name;
  for (size_t i = 0; i < 36; ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    EXPECT_TRUE(dash ? name[i] == '-' : std::isxdigit(name[i]) && !std::isupper(name[i])) << name;
  }
  EXPECT_EQ(".log", name.substr(36));

  // single bytes above 0x7F and CR LF pass through untouched
  std::string entry = ScanLogEntry("N\xe9", 5, "C:\\F\\") + ScanLogEntry("two", 6, "c");
  // Splitting the bytes at offset 7 with an empty write between shows that writes append in order
  // and that a zero-length write succeeds.
  EXPECT_TRUE(first.Write(entry.substr(0, 7)));
  EXPECT_TRUE(first.Write("", 0));
  EXPECT_TRUE(first.Write(entry.substr(7)));
  first.Close();
  second.Close();
  EXPECT_EQ(entry, ReadAll(first.path()));
  // The second log, opened but never written, holds no bytes.
  EXPECT_EQ("", ReadAll(second.path()));
  std::remove(first.path().c_str());
  std::remove(second.path().c_str());

  // Opening in a folder that does not exist fails and leaves the log closed, and a later Write
  // fails too.
  CLogFile missing;
  EXPECT_FALSE(missing.Open(folder + "qx_no_such_log_folder/"));
  EXPECT_FALSE(missing.is_open());
  EXPECT_FALSE(missing.Write("x", 1));
}

}  // namespace
