// The native directory source lists host folders as NTFS (and Wine) list a
// drive: no dot entries at a drive root, "." and ".." first elsewhere, names
// in the order of their upper-case forms. Native only: under Windows the
// real directory search is used.
#ifndef _WIN32
#include "scan/posix/posix_directory_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/engine/scan_test_util.h"

namespace {

std::vector<std::string> Names(const std::vector<DirEntry>& entries) {
  std::vector<std::string> names;
  for (const DirEntry& e : entries) names.push_back(e.name + (e.directory ? "/" : ""));
  return names;
}

TEST(PosixDirectorySourceTest, ListsLikeNtfs) {
  scantest::ScratchFolder dir;  // the drive Q:
  for (const char* name : {"b.txt", "A.txt", "_x.txt", "Zed", "a_b", "~t", "1.txt", "\xc3\xa9.txt",
                           "\xc3\x89z.txt"})
    dir.File(name, "");
  dir.Folder("sub\\inner");
  dir.SizedFile("sub\\big", 5000000000ull);
  ASSERT_EQ(symlink(dir.Host("sub").c_str(), dir.Host("sub\\loop").c_str()), 0);
  ASSERT_EQ(symlink(dir.Host("sub\\big").c_str(), dir.Host("sub\\link").c_str()), 0);

  PosixDirectorySource source;
  std::vector<DirEntry> entries;
  ASSERT_TRUE(source.List("Q:", &entries));
  // é and Éz sort by their upper-case forms É and ÉZ, after ASCII.
  EXPECT_EQ(Names(entries),
            (std::vector<std::string>{"1.txt", "A.txt", "a_b", "b.txt", "sub/", "Zed", "_x.txt",
                                      "~t", "\xc3\xa9.txt", "\xc3\x89z.txt"}));
  ASSERT_TRUE(source.List("Q:\\", &entries));
  EXPECT_EQ(entries.size(), 10u);

  ASSERT_TRUE(source.List("Q:\\sub", &entries));
  // A link to a folder is not entered (no loop); a link to a file is the file.
  EXPECT_EQ(Names(entries),
            (std::vector<std::string>{"./", "../", "big", "inner/", "link", "loop"}));
  EXPECT_EQ(entries[2].size, 5000000000ull);
  EXPECT_EQ(entries[4].size, 5000000000ull);
  EXPECT_EQ(entries[5].size, 0u);

  uint64_t size = 1;
  EXPECT_TRUE(source.FileSize("Q:\\sub\\big", &size));
  EXPECT_EQ(size, 5000000000ull);
  EXPECT_FALSE(source.FileSize("Q:\\sub\\missing", &size));
  EXPECT_EQ(size, 0u);
  EXPECT_FALSE(source.List("Q:\\missing", &entries));
  EXPECT_TRUE(entries.empty());
  EXPECT_FALSE(source.List("Q:\\b.txt", &entries));
}

}  // namespace
#endif  // _WIN32
