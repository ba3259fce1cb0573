// The mail session and the report worker through the test MAPI32.DLL in the
// program folder: loading by WIN.INI and entry points, logon and its retry,
// name resolution, the send's record, and what becomes of the report file.
#include <windows.h>
#include <mapi.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "report/win/mail_session.h"
#include "report/win/report_worker.h"
#include "tests/win/mail_test_util.h"

namespace {

using mail_test::MailBed;

// The calls of a journal, one name each, in order ("MAPILogon -> 0" form).
std::vector<std::string> Calls(const std::string& journal) {
  // Walks the journal line by line. A line that starts with "MAPI" sets the current call's name,
  // which is the text up to the first space, or the whole line for "MAPIFreeBuffer". A following "
  // -> " line adds that name with the first word of its result, so "  -> 0 session=1" gives
  // "MAPILogon -> 0". The recipient, file and content lines are skipped.
  std::vector<std::string> calls;
  std::string name;
  size_t pos = 0;
  while (pos < journal.size()) {
    size_t end = journal.find('\n', pos);
    // A last line with no newline still counts. pos then passes the end, and the loop stops.
    if (end == std::string::npos) end = journal.size();
    std::string line = journal.substr(pos, end - pos);
    pos = end + 1;
    if (line.compare(0, 4, "MAPI") == 0) {
      name = line.substr(0, line.find(' '));
    } else if (line.compare(0, 5, "  -> ") == 0) {
      std::string result = line.substr(5);
      calls.push_back(name + " -> " + result.substr(0, result.find(' ')));
    }
  }
  return calls;
}

using Strings = std::vector<std::string>;

// Only the WIN.INI values "1" and "2" make the library available; "0", a missing key and "yes" do
// not. Logon succeeds exactly when the library is available.
TEST(MailSession, LoadedOnlyWhenWinIniAllowsMail) {
  struct Case {
    const char* mapi;  // null: no key
    bool available;
  };
  const Case cases[] = {{"1", true}, {"2", true}, {"0", false}, {nullptr, false}, {"yes", false}};
  for (const Case& c : cases) {
    MailBed bed;
    bed.SetWinIniMapi(c.mapi);
    CMailSession session;
    EXPECT_EQ(session.IsAvailable(), c.available) << (c.mapi ? c.mapi : "no key");
    EXPECT_EQ(session.Logon("Quellix Profile"), c.available);
  }
}

TEST(MailSession, LogonAndItsSecondTryToShareASession) {
  // A real window is needed because the journal prints the ui handle as a decimal number. That
  // number replaces each '@' in the expected journals.
  HWND window = CreateWindowExA(0, "Static", "parent", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  const std::string ui = std::to_string(reinterpret_cast<ULONG_PTR>(window));
  struct Case {
    // These are the answers the test provider gives to successive MAPILogon calls, separated by
    // commas. With an empty string, the first logon succeeds in these cases.
    const char* logon;  // the provider's answers
    const char* profile;
    bool parent;
    bool ok;
    ULONG error;
    const char* journal;
  };
  // In mapi.h terms, flags 2 is MAPI_NEW_SESSION and 3 adds MAPI_LOGON_UI. The second try, with
  // flags 0, asks to share a session. Result 3 is a refused logon, 1 a user abort and 2
  // MAPI_E_FAILURE.
  const Case cases[] = {
      {"", "Quellix Profile", false, true, 0,
       "MAPILogon ui=0 profile=\"Quellix Profile\" password=\"\" flags=2\n  -> 0 session=1\n"},
      // Refused: the second try shares a session, without a profile.
      {"3,0", "Quellix Profile", true, true, 0,
       "MAPILogon ui=0 profile=\"Quellix Profile\" password=\"\" flags=2\n  -> 3\n"
       "MAPILogon ui=0 profile=null password=null flags=0\n  -> 0 session=1\n"},
      {"3,2", "Quellix Profile", false, false, 2,
       "MAPILogon ui=0 profile=\"Quellix Profile\" password=\"\" flags=2\n  -> 3\n"
       "MAPILogon ui=0 profile=null password=null flags=0\n  -> 2\n"},
      // The user cancelled: no second try, and no error kept.
      {"1", "Quellix Profile", false, false, 0,
       "MAPILogon ui=0 profile=\"Quellix Profile\" password=\"\" flags=2\n  -> 1\n"},
      // Without a profile the client may ask the user over the parent.
      {"", "", true, true, 0, "MAPILogon ui=@ profile=null password=null flags=3\n  -> 0 session=1\n"},
      {"", "", false, true, 0, "MAPILogon ui=0 profile=null password=null flags=2\n  -> 0 session=1\n"},
      {"3,0", "", true, true, 0,
       "MAPILogon ui=@ profile=null password=null flags=3\n  -> 3\n"
       "MAPILogon ui=@ profile=null password=null flags=0\n  -> 0 session=1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.logon) + " profile '" + c.profile + "'");
    MailBed bed;
    bed.Set("QXTEST_MAPI_LOGON", c.logon);
    std::string expected = c.journal;
    // Each pass searches again for '@', so every placeholder is replaced, not just the first.
    for (size_t at; (at = expected.find('@')) != std::string::npos;) expected.replace(at, 1, ui);
    {
      // The session lives in an inner scope, so its destructor has run before the check after the
      // block. That check expects a MAPILogoff only when the logon succeeded.
      CMailSession session;
      ASSERT_TRUE(session.IsAvailable());
      EXPECT_EQ(session.Logon(c.profile, "", c.parent ? window : nullptr), c.ok);
      EXPECT_EQ(session.LastError(), c.error);
      // Session() is nonzero exactly when the logon succeeded.
      EXPECT_EQ(session.Session() != 0, c.ok);
      EXPECT_EQ(bed.Journal(), expected);
    }
    // The session ends with the object.
    std::string logoff = c.ok ? "MAPILogoff session=1 ui=0 flags=0\n  -> 0\n" : "";
    EXPECT_EQ(bed.Journal(), expected + logoff);
  }
  DestroyWindow(window);
}

// Recipients are resolved in the order To, Cc, Bcc, and each successful resolution is followed by
// a MAPIFreeBuffer. They are then sent with classes 1, 2 and 3. Position 4294967295 is (ULONG)-1.
// The paths need not exist; for them the journal prints content=null.
TEST(MailSession, SendResolvesEveryRecipientAndNamesTheFiles) {
  MailBed bed;
  bed.Set("QXTEST_MAPI_SEND", "0");
  CMailMessage message;
  message.AddTo("Team <team@corp.example>");
  message.AddTo("boss@corp.example");
  message.m_cc.push_back("Copy <copy@corp.example>");
  message.m_bcc.push_back("hidden@corp.example");
  message.SetSubject("Subject");
  message.SetBody("Line one\r\nLine two");
  message.AddAttachment("C:\\nowhere\\a.txt");
  message.AddAttachment("C:\\nowhere\\b.txt");
  // The display names pair with the attachments in order. Without them the name sent is the path
  // itself, as the unknown-recipient test shows.
  message.m_attachmentNames = {"first.txt", "second.txt"};

  CMailSession session;
  ASSERT_TRUE(session.Logon("Quellix Profile"));
  // Clearing the journal here keeps the logon's lines out of the comparison below.
  bed.ClearJournal();
  EXPECT_TRUE(session.Send(message));
  EXPECT_EQ(session.LastError(), 0u);
  EXPECT_EQ(bed.Journal(),
            "MAPIResolveName session=1 ui=0 name=\"Team <team@corp.example>\" flags=0\n"
            "  -> 0 name=\"Team\" address=\"SMTP:team@corp.example\"\n"
            "MAPIFreeBuffer\n  -> 0\n"
            "MAPIResolveName session=1 ui=0 name=\"boss@corp.example\" flags=0\n"
            "  -> 0 name=\"boss@corp.example\" address=\"SMTP:boss@corp.example\"\n"
            "MAPIFreeBuffer\n  -> 0\n"
            "MAPIResolveName session=1 ui=0 name=\"Copy <copy@corp.example>\" flags=0\n"
            "  -> 0 name=\"Copy\" address=\"SMTP:copy@corp.example\"\n"
            "MAPIFreeBuffer\n  -> 0\n"
            "MAPIResolveName session=1 ui=0 name=\"hidden@corp.example\" flags=0\n"
            "  -> 0 name=\"hidden@corp.example\" address=\"SMTP:hidden@corp.example\"\n"
            "MAPIFreeBuffer\n  -> 0\n"
            "MAPISendMail session=1 ui=0 flags=9 reserved=0\n"
            "  subject=\"Subject\" body=\"Line one<CR><LF>Line two\" type=null date=null conversation=null "
            "flags=0 originator=null\n"
            "  recipient class=1 name=\"Team\" address=\"SMTP:team@corp.example\"\n"
            "  recipient class=1 name=\"boss@corp.example\" address=\"SMTP:boss@corp.example\"\n"
            "  recipient class=2 name=\"Copy\" address=\"SMTP:copy@corp.example\"\n"
            "  recipient class=3 name=\"hidden@corp.example\" address=\"SMTP:hidden@corp.example\"\n"
            "  file flags=0 position=4294967295 path=\"C:\\nowhere\\a.txt\" name=\"first.txt\"\n"
            "  content=null\n"
            "  file flags=0 position=4294967295 path=\"C:\\nowhere\\b.txt\" name=\"second.txt\"\n"
            "  content=null\n"
            "  -> 0\n");
}

// When resolution fails with 14 (MAPI_E_UNKNOWN_RECIPIENT), the recipient is still sent, with the
// text as written used as both name and address. No MAPIFreeBuffer follows the failed resolution.
TEST(MailSession, UnknownRecipientGoesAsWrittenAndTheSendsResultIsKept) {
  struct Case {
    const char* send;
    bool ok;
    ULONG error;
  };
  // With send "1" the error stays 14 rather than becoming 1. A send that fails with 2 replaces the
  // kept error with MAPI_E_FAILURE.
  const Case cases[] = {
      {"0", true, 0},
      {"1", false, MAPI_E_UNKNOWN_RECIPIENT},  // declined by the user: not an error of its own
      {"2", false, MAPI_E_FAILURE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.send);
    MailBed bed;
    bed.Set("QXTEST_MAPI_RESOLVE", "fail");
    bed.Set("QXTEST_MAPI_SEND", c.send);
    CMailMessage message;
    message.AddTo("Vandrel Investigation Team <investigation@vandrel.example>");
    message.AddAttachment("C:\\nowhere\\r.txt");
    CMailSession session;
    ASSERT_TRUE(session.Logon("Quellix Profile"));
    bed.ClearJournal();
    EXPECT_EQ(session.Send(message), c.ok);
    // The failed resolution is the last error until a send succeeds.
    EXPECT_EQ(session.LastError(), c.error);
    std::string journal = bed.Journal();
    EXPECT_NE(journal.find("  recipient class=1 name=\"Vandrel Investigation Team <investigation@vandrel.example>\" "
                           "address=\"Vandrel Investigation Team <investigation@vandrel.example>\"\n"),
              std::string::npos)
        << journal;
    EXPECT_NE(journal.find("name=\"C:\\nowhere\\r.txt\"\n"), std::string::npos) << journal;  // no display name
    EXPECT_EQ(Calls(journal), (Strings{"MAPIResolveName -> 14", std::string("MAPISendMail -> ") + c.send}));
  }
}

// A report set of threat Foo with a registry key and a file, and the
// worker run over it without a status dialog, as its thread would.
class ReportWorker : public ::testing::Test {
 protected:
  // There is no dialog, so the worker runs straight through. It must return 0 and set
  // reportSetReleased before it returns.
  void RunWorker() {
    ReportWorkerParams params;
    params.dialog = nullptr;
    params.reportSet = &foo_.set;
    EXPECT_EQ(ReportWorkerProc(&params), 0u);
    EXPECT_TRUE(params.reportSetReleased.load());
  }

  // These are the exact bytes the report file is expected to hold: one line per item of threat
  // Foo, each ended by CR LF.
  static constexpr char kFooLines[] = "Foo;typeRegistryKey=Software\\Foo\r\nFoo;typeFile=C:\\foo\\readme.txt\r\n";
  mail_test::FooReportSet foo_;
};

// The ReportAddress value replaces the address in the recipient "Vandrel Investigation Team
// <...>".
TEST_F(ReportWorker, MailsTheReportToTheTeamAndDeletesTheFile) {
  MailBed bed;
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Vandrel\\Quellix Free", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char address[] = "lab@corp.example";
  // sizeof address includes the terminating null, as REG_SZ data should.
  RegSetValueExA(key, "ReportAddress", 0, REG_SZ, reinterpret_cast<const BYTE*>(address), sizeof address);
  bed.Set("QXTEST_MAPI_SEND", "0");
  RunWorker();
  // The value is removed so that later tests see the key without it.
  RegDeleteValueA(key, "ReportAddress");
  RegCloseKey(key);

  std::string journal = bed.Journal();
  // The attachment: the temporary folder, a fresh UUID and ".txt".
  size_t at = journal.find("path=\"");
  ASSERT_NE(at, std::string::npos) << journal;
  // The path is the text between the quotes after the first "path=\"", whose six characters are
  // skipped.
  std::string path = journal.substr(at + 6, journal.find('"', at + 6) - at - 6);
  ASSERT_EQ(path.compare(0, bed.temp().size(), bed.temp()), 0) << path;
  EXPECT_TRUE(MailBed::IsReportName(path.substr(bed.temp().size()))) << path;
  // The attachment's name is its own full path. The content line shows the file was written before
  // the send. The logoff comes last.
  EXPECT_EQ(journal,
            "MAPILogon ui=0 profile=\"Quellix Profile\" password=\"\" flags=2\n  -> 0 session=1\n"
            "MAPIResolveName session=1 ui=0 name=\"Vandrel Investigation Team <lab@corp.example>\" flags=0\n"
            "  -> 0 name=\"Vandrel Investigation Team\" address=\"SMTP:lab@corp.example\"\n"
            "MAPIFreeBuffer\n  -> 0\n"
            "MAPISendMail session=1 ui=0 flags=9 reserved=0\n"
            "  subject=\"Report No [FP] from (Quellix Free ver.2.0 b1530)\" body=\"The report is attached\" "
            "type=null date=null conversation=null flags=0 originator=null\n"
            "  recipient class=1 name=\"Vandrel Investigation Team\" address=\"SMTP:lab@corp.example\"\n"
            "  file flags=0 position=4294967295 path=\"" + path + "\" name=\"" + path + "\"\n"
            "  content=\"Foo;typeRegistryKey=Software\\Foo<CR><LF>Foo;typeFile=C:\\foo\\readme.txt<CR><LF>\"\n"
            "  -> 0\n"
            "MAPILogoff session=1 ui=0 flags=0\n  -> 0\n");
  // After a send, the report file is gone from the temporary folder.
  EXPECT_TRUE(bed.TempFiles().empty());
}

// The file remains only when no MAPISendMail was made, that is, when mail is unavailable or no
// logon succeeded. Once a send runs, the file is deleted whatever the send returned.
TEST_F(ReportWorker, TheReportFileStaysOnlyWhenNothingWasOffered) {
  struct Case {
    const char* name;
    const char* mapi;  // WIN.INI [MAIL] MAPI
    const char* logon;
    const char* send;
    Strings calls;
    bool file_stays;
  };
  // With MAPI "0" the library is not used at all, so the call list is empty.
  const Case cases[] = {
      {"no mail support", "0", "", "0", {}, true},
      {"logon refused twice", "1", "3,3", "0", {"MAPILogon -> 3", "MAPILogon -> 3"}, true},
      {"logon cancelled", "1", "1", "0", {"MAPILogon -> 1"}, true},
      {"refused, then a shared session", "1", "3,0", "0",
       {"MAPILogon -> 3", "MAPILogon -> 0", "MAPIResolveName -> 0", "MAPIFreeBuffer -> 0", "MAPISendMail -> 0",
        "MAPILogoff -> 0"},
       false},
      {"send failed", "1", "", "2",
       {"MAPILogon -> 0", "MAPIResolveName -> 0", "MAPIFreeBuffer -> 0", "MAPISendMail -> 2", "MAPILogoff -> 0"},
       false},
      {"declined by the user", "1", "", "1",
       {"MAPILogon -> 0", "MAPIResolveName -> 0", "MAPIFreeBuffer -> 0", "MAPISendMail -> 1", "MAPILogoff -> 0"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MailBed bed;
    bed.SetWinIniMapi(c.mapi);
    bed.Set("QXTEST_MAPI_LOGON", c.logon);
    bed.Set("QXTEST_MAPI_SEND", c.send);
    RunWorker();
    EXPECT_EQ(Calls(bed.Journal()), c.calls);
    Strings files = bed.TempFiles();
    if (!c.file_stays) {
      EXPECT_TRUE(files.empty());
      continue;
    }
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(MailBed::IsReportName(files[0])) << files[0];
    // The remaining file holds the report lines exactly as in kFooLines.
    EXPECT_EQ(MailBed::Read(bed.temp() + files[0]), kFooLines);
  }
}

TEST_F(ReportWorker, AReportFileThatCannotBeMadeIsMailedByItsPathAllTheSame) {
  MailBed bed;
  bed.Set("QXTEST_MAPI_SEND", "0");
  // A temporary folder that does not exist.
  std::string gone = bed.folder() + "gone\\";
  // Both TMP and TEMP point at the missing folder, so the report file cannot be created there.
  SetEnvironmentVariableA("TMP", gone.c_str());
  SetEnvironmentVariableA("TEMP", gone.c_str());
  RunWorker();
  std::string journal = bed.Journal();
  // The attachment still names a path inside the missing folder, and its content is null because
  // no file was written.
  EXPECT_NE(journal.find("path=\"" + gone), std::string::npos) << journal;
  EXPECT_NE(journal.find("  content=null\n  -> 0\n"), std::string::npos) << journal;
}

// The worker run by a small program from a folder of its own, beside a
// MAPI32.DLL that lacks MAPIFreeBuffer: mail counts as unavailable.
TEST(ReportWorkerProgram, AMailLibraryWithoutAllEntryPointsIsNotUsed) {
  // bin becomes the folder of this test program, with its trailing backslash.
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string bin = exe;
  bin.resize(bin.find_last_of('\\') + 1);
  struct Case {
    std::string folder;
    bool mailed;
  };
  // The first case runs a copy of the helper program from a folder holding the partial library.
  // The second runs the original beside the full test library.
  const Case cases[] = {{bin + "test\\mapi_partial\\", false}, {bin, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    MailBed bed;
    bed.Set("QXTEST_MAPI_SEND", "0");
    std::string program = c.folder + "qxtest_report.exe";
    if (c.folder != bin) {
      // The last argument FALSE lets the copy overwrite a copy left from an earlier run.
      ASSERT_TRUE(CopyFileA((bin + "qxtest_report.exe").c_str(), program.c_str(), FALSE));
    }
    STARTUPINFOA si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    std::string command = "\"" + program + "\"";
    // The helper starts with its own folder as its working directory, and nothing is inherited.
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, c.folder.c_str(), &si,
                               &pi));
    // The wait allows thirty seconds for the helper to finish.
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (c.folder != bin) DeleteFileA(program.c_str());
    Strings files = bed.TempFiles();
    if (c.mailed) {
      EXPECT_NE(bed.Journal().find("content=\"Folder Test;typeFile=C:\\folder\\test.txt<CR><LF>\""),
                std::string::npos)
          << bed.Journal();
      EXPECT_TRUE(files.empty());
    } else {
      // Without a usable library, no MAPI call is journaled and the report file stays with its
      // single line.
      EXPECT_EQ(bed.Journal(), "");
      ASSERT_EQ(files.size(), 1u);
      EXPECT_EQ(MailBed::Read(bed.temp() + files[0]), "Folder Test;typeFile=C:\\folder\\test.txt\r\n");
    }
  }
}

}  // namespace
