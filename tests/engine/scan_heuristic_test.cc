// The heuristic check on file names.
#include "scan/heuristic.h"

#include <gtest/gtest.h>

#include "db/threat_database.h"

namespace {

TEST(HeuristicTest, Names) {
  FolderMap folders;
  CThreatDatabase db(&folders);
  ASSERT_EQ(db.LoadPayload(std::string(44, '\0')), 1);
  // Each flagged case must return this first record of the loaded database, compared by pointer,
  // while every other case must return nullptr.
  const ThreatRecord* trojan = db.Threats()[0];
  struct {
    const char* path;
    bool flagged;
  } cases[] = {
      {"C:\\x\\12345.exe", true},  {"C:\\x\\12345.EXE", true},  {"12345.com", true},
      {"c:\\0!?:.Ocx", true},      {"c:\\99.dll", true},        {"C:\\x\\.exe", true},
      {"C:\\x\\1a.exe", false},    {"C:\\x\\12345.txt", false}, {"C:\\x\\12345", false},
      {"C:\\x\\123.tmp.exe", false}, {"C:\\1\\a.exe", false},   {"C:\\x\\12 3.exe", false},
      {"C:\\x\\12345.exe\\", false}, {"", false},               {"C:\\x\\12345.exe ", false},
  };
  // The path is streamed into the failure message, so a failing case names itself.
  for (const auto& c : cases)
    EXPECT_EQ(HeuristicCheck(db, c.path), c.flagged ? trojan : nullptr) << c.path;
}

TEST(HeuristicTest, NothingWithoutALoadedDatabase) {
  FolderMap folders;
  CThreatDatabase db(&folders);
  // No payload is loaded here, so even a name like the flagged all-digit .exe cases must give
  // nullptr.
  EXPECT_EQ(HeuristicCheck(db, "C:\\12345.exe"), nullptr);
}

}  // namespace
