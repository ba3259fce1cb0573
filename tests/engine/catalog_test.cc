// The catalog's command table and pages, and the advice form's checks and
// posted body.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "catalog/advice_form.h"
#include "catalog/catalog_commands.h"

namespace {

TEST(CatalogCommands, EachCommandOpensItsProgramsPage) {
  struct Case {
    unsigned id;
    const char* path;  // null: not a catalog command
  };
  const Case cases[] = {
      {38772, "/viewprogram.php?prog=8"},      {38773, "/download_prog.php?id_prog=8"},
      {38778, "/viewprogram.php?prog=7"},      {38779, "/download_prog.php?id_prog=7"},
      {32806, "/viewprogram.php?prog=16"},     {32807, "/download_prog.php?id_prog=16"},
      {38793, "/viewprogram.php?prog=18"},     {38794, "/download_prog.php?id_prog=18"},
      {38798, "/viewprogram.php?prog=14"},     {38803, "/download_prog.php?id_prog=17"},
      // The advice command opens a form, not a page; the ids between the
      // pairs and the program's own commands are not the catalog's.
      {32804, nullptr}, {38774, nullptr}, {38795, nullptr}, {38797, nullptr}, {57665, nullptr}, {0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // FindCatalogCommand gives nullptr for any id outside the catalog table. CatalogPagePath turns
    // a page kind and program number into the site path, such as prog=8 for details and id_prog=8
    // for downloads.
    const CatalogCommand* command = FindCatalogCommand(c.id);
    if (!c.path) {
      EXPECT_EQ(command, nullptr);
      continue;
    }
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(CatalogPagePath(command->page, command->number), c.path);
  }
}

TEST(CatalogCommands, TwelveProgramsEachWithTheirOwnNumber) {
  std::set<int> details, downloads;
  // Scans ids 32000 to 39999 and splits the commands found by page kind. The sets of numbers
  // reached by details commands and by download commands must both be exactly 7 to 18.
  for (unsigned id = 32000; id < 40000; ++id) {
    if (const CatalogCommand* command = FindCatalogCommand(id))
      (command->page == CatalogPage::kDetails ? details : downloads).insert(command->number);
  }
  std::set<int> numbers = {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  EXPECT_EQ(details, numbers);
  EXPECT_EQ(downloads, numbers);
}

TEST(AdviceForm, RefusesEmptyFieldsAndAnAddressInFrom) {
  struct Case {
    const char* from;
    const char* application;
    const char* message;
    AdviceCheck check;
  };
  const Case cases[] = {
      {"Anonymous", "Quellix Free", "Faster scans, please", AdviceCheck::kOk},
      {"", "Quellix Free", "text", AdviceCheck::kEmptyField},
      {"Anonymous", "", "text", AdviceCheck::kEmptyField},
      {"Anonymous", "Quellix Free", "", AdviceCheck::kEmptyField},
      // An empty field is reported before an address.
      {"me@example.org", "Quellix Free", "", AdviceCheck::kEmptyField},
      {"me@example.org", "Quellix Free", "text", AdviceCheck::kAddressInFrom},
      {"me@", "Quellix Free", "text", AdviceCheck::kAddressInFrom},
      {"@nick", "Quellix Free", "text", AdviceCheck::kOk},
      {"@", "Quellix Free", "text", AdviceCheck::kOk},
      {"@@", "Quellix Free", "text", AdviceCheck::kAddressInFrom},
      // Blanks are text as far as the form's check goes.
      {" ", "Quellix Free", " ", AdviceCheck::kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + "|" + c.application + "|" + c.message);
    // The cases pin the address rule: an '@' past the first character marks an address. So "me@"
    // and "@@" are refused, while "@nick" and "@" pass.
    EXPECT_EQ(CheckAdviceFields(c.from, c.application, c.message), c.check);
  }
}

TEST(AdviceForm, SubjectJoinsApplicationAndVersion) {
  EXPECT_EQ(AdviceSubject("Quellix Free", "2.0"), "Quellix Free - 2.0");
  // The separator is kept even when the version is empty.
  EXPECT_EQ(AdviceSubject("Quellix Free", ""), "Quellix Free - ");
}

TEST(AdviceForm, BodyTrimsAndEscapesEachValue) {
  // Stands in for the shell's escaper: marks what it was given.
  UrlEscaper bracket = [](const std::string& text) { return "[" + text + "]"; };
  // Each value is trimmed at both ends before escaping, while blanks inside it, such as the CR LF
  // between the lines, are kept. The fields go in the order submit, from, subject, msg.
  EXPECT_EQ(AdviceFormBody("  Anonymous\t", "\r\nQuellix Free - 2.0 ", "\n Line one\r\nLine two \r\n", bracket),
            "submit=1&from=[Anonymous]&subject=[Quellix Free - 2.0]&msg=[Line one\r\nLine two]");
  // Without an escaper the prepared text goes as it is.
  EXPECT_EQ(AdviceFormBody("a b", "s", "m", nullptr), "submit=1&from=a b&subject=s&msg=m");
  // Values made only of blanks become empty fields rather than being dropped.
  EXPECT_EQ(AdviceFormBody(" ", "", "\t", nullptr), "submit=1&from=&subject=&msg=");
}

TEST(AdviceForm, FormSyntaxInAValueIsEscapedBeforeTheUrlEscaper) {
  struct Case {
    const char* text;
    const char* escaped;
  };
  const Case cases[] = {
      {"Tom & Jerry", "Tom %26 Jerry"},
      {"C++ = fast", "C%2B%2B %3D fast"},
      {"50% off? #1", "50%25 off%3F %231"},
      {"%26 stays text", "%2526 stays text"},
      {"plain / text; ok!", "plain / text; ok!"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The characters '&', '+', '=', '%', '?' and '#' become percent escapes. '%' itself is escaped
    // so that an existing "%26" stays text instead of later being read as an ampersand.
    EXPECT_EQ(EscapeFormSyntax(c.text), c.escaped);
    // AdviceFormBody applies this escaping even when no URL escaper is given.
    EXPECT_EQ(AdviceFormBody("f", "s", c.text, nullptr), std::string("submit=1&from=f&subject=s&msg=") + c.escaped);
  }
}

TEST(AdviceForm, TrimsOnlyBlanksAtTheEnds) {
  const char* const cases[][2] = {
      {"", ""}, {" \t\r\n\v\f", ""}, {"a", "a"}, {"  a b  ", "a b"}, {"\ta\tb\n", "a\tb"}, {"x ", "x"},
  };
  // Space, tab, CR, LF, vertical tab and form feed are trimmed at the ends only, so the tab
  // between a and b stays.
  for (const auto& c : cases) EXPECT_EQ(TrimBlanks(c[0]), c[1]) << "[" << c[0] << "]";
}

}  // namespace
