// The console's host: the system's part passed through, every question
// answered with its safe answer and said on one line.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "remedy/console_remedy_host.h"
#include "tests/engine/remedy_test_env.h"

namespace {

TEST(ConsoleRemedyHostTest, AnswersNoAndSaysSo) {
  remedytest::FakeHost system;
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  ConsoleRemedyHost host(&system, out, "tool: ");
  EXPECT_EQ(host.Ask("a.ini is read olny. Do you want to delete it?", "Warning"), RemedyHost::kNo);
  EXPECT_FALSE(host.Confirm("x.exe already exists.\r\nReplace it?", "Quellix Free"));
  host.Notify("Access is denied.\r\n", "Error", RemedyHost::kInformation);
  host.RequestQuit();
  EXPECT_FALSE(system.quit);
  EXPECT_TRUE(system.notices.empty());  // nothing reached the system's boxes
  EXPECT_TRUE(host.DeleteAtRestart("C:\\held.exe"));
  EXPECT_EQ(system.restart_records, std::vector<std::string>{"C:\\held.exe"});

  std::rewind(out);
  std::string text;
  char buf[512];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, out)) > 0) text.append(buf, got);
  std::fclose(out);
  EXPECT_EQ(text,
            "tool: a.ini is read olny. Do you want to delete it? - answered No\n"
            "tool: x.exe already exists. Replace it? - answered No\n"
            "tool: Error: Access is denied.\n");
}

}  // namespace
