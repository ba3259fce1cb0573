// The investigation report's text and its mail: the lines of the withheld
// findings byte for byte, in the report set's order, and the message that
// carries them to the investigation team.
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

#include "db/item_kind.h"
#include "db/threat_record.h"
#include "report/mail_message.h"
#include "report/report_file.h"
#include "scan/scan_driver.h"

namespace {

ThreatRecord Threat(const std::string& name) {
  ThreatRecord t;
  t.name = name;
  t.confirm = 1;
  return t;
}

// Both items share the key &foo and come out in the order they were emplaced, each as
// name;keyword=value ended by CR LF; an empty set gives the empty text.
TEST(ReportText, TwoFindingsOfFooAreTwoLinesEndedByCrLf) {
  ThreatRecord foo = Threat("Foo");
  ReportSet set;
  set.emplace(&foo, FoundItem{kKindRegistryKey, "Software\\Foo", &foo});
  set.emplace(&foo, FoundItem{kKindFile, "C:\\foo\\readme.txt", &foo});
  EXPECT_EQ(ReportText(set), "Foo;typeRegistryKey=Software\\Foo\r\nFoo;typeFile=C:\\foo\\readme.txt\r\n");
  EXPECT_EQ(ReportText(ReportSet()), "");
}

// Kinds 0 to 6 each map to their own keyword, while 7 and -1 fall outside that range and give an
// empty keyword. The line is still written for them, as "T;=v".
TEST(ReportText, EachKindHasItsKeywordAndOthersNone) {
  struct Case {
    int kind;
    const char* line;
  };
  const Case cases[] = {
      {0, "T;typeProcess=v\r\n"},       {1, "T;typeDLL=v\r\n"},
      {2, "T;typeRegistryValue=v\r\n"}, {3, "T;typeRegistryKey=v\r\n"},
      {4, "T;typeFile=v\r\n"},          {5, "T;typeFolder=v\r\n"},
      {6, "T;typeCookie=v\r\n"},        {7, "T;=v\r\n"},
      {-1, "T;=v\r\n"},
  };
  // Streaming c.kind into the failure message names the case that failed.
  for (const Case& c : cases) EXPECT_EQ(ReportLine("T", c.kind, "v"), c.line) << c.kind;
}

TEST(ReportText, GroupedByThreatInTheSetsOrderWithNothingEscaped) {
  ThreatRecord first = Threat("First");
  ThreatRecord second = Threat("Se;co=nd");
  // The database loaded "First" after "Se;co=nd".
  std::unordered_map<const ThreatRecord*, size_t> rank = {{&second, 0}, {&first, 1}};
  // ThreatOrder sorts keys by their rank in the map, so second (rank 0) precedes first (rank 1)
  // whatever the order of emplacing.
  ReportSet set{ThreatOrder(&rank)};
  set.emplace(&first, FoundItem{kKindFolder, "C:\\a;b=c", &first});
  set.emplace(&second, FoundItem{kKindRegistryValue, "HKEY_CURRENT_USER\\Software\\X\\Run", &second});
  set.emplace(&first, FoundItem{kKindFile, "C:\\caf\xe9 \"quoted\".txt", &first});
  set.emplace(&second, FoundItem{kKindObjectDll, "", &second});
  // Each threat's items stay in insertion order, and semicolons, equals signs, quotes and high
  // bytes pass through unescaped. The empty DLL value still yields "typeDLL=".
  EXPECT_EQ(ReportText(set),
            "Se;co=nd;typeRegistryValue=HKEY_CURRENT_USER\\Software\\X\\Run\r\n"
            "Se;co=nd;typeDLL=\r\n"
            "First;typeFolder=C:\\a;b=c\r\n"
            "First;typeFile=C:\\caf\xe9 \"quoted\".txt\r\n");
}

// The given address becomes the single recipient, wrapped in the team's display name; subject and
// body are fixed, and the message carries no copies or attachments.
TEST(ReportMessage, AddressedToTheTeamWithTheFixedSubjectAndBody) {
  CMailMessage message = MakeReportMessage("lab@corp.example");
  ASSERT_EQ(message.m_to.size(), 1u);
  EXPECT_EQ(message.m_to[0], "Vandrel Investigation Team <lab@corp.example>");
  EXPECT_TRUE(message.m_cc.empty());
  EXPECT_TRUE(message.m_bcc.empty());
  EXPECT_EQ(message.m_subject, "Report No [FP] from (Quellix Free ver.2.0 b1530)");
  EXPECT_EQ(message.m_body, "The report is attached");
  EXPECT_TRUE(message.m_attachmentPaths.empty());
  EXPECT_TRUE(message.m_attachmentNames.empty());
}

}  // namespace
