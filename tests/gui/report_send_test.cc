// The end-of-scan report in this process, through the test MAPI32.DLL in
// the program folder: the question, the sending dialog on its own thread,
// the mail client's window, a stop at each stage, and a real scan whose
// withheld finding reaches the mail.
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "db/database_instance.h"
#include "db/item_kind.h"
#include "db/threat_database.h"
#include "gtest/gtest.h"
#include "report/win/investigation_report.h"
#include "res/resource.h"
#include "scan/found_list.h"
#include "scan/scan_options.h"
#include "scan/win/scanning_page.h"
#include "tests/engine/scan_test_util.h"
#include "tests/gui/gui_harness.h"
#include "tests/win/mail_test_util.h"

namespace {

using mail_test::MailBed;

constexpr DWORD kTimeout = 30000;
constexpr char kStatusCaption[] = "Sending E-Mail Log (Report No FPx00FE)";
constexpr char kMailWindow[] = "Test Mail - New Message";
constexpr char kQuestion[] =
    "Quellix has collected some data for SpyWare Database improvement.\nVandrel Investigation Team will appreciate "
    "sending this data.\nIn the next window you can choose to Send or Not send this data.\nPress OK to continue. ";

bool PumpUntil(const std::function<bool()>& done, DWORD timeout = kTimeout) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > timeout) return false;
    gui::PumpFor(20);
  }
  return true;
}

// The report step on a thread of its own, as the scan thread runs it.
class ReportRun {
 public:
  ReportRun(const ReportSet& set, std::atomic<bool>* stop)
      : report_([stop] { return stop != nullptr && stop->load(); }),
        thread_([this, &set] {
          report_.ReportWithheld(set);
          done_.store(true);
        }) {}
  ~ReportRun() {
    if (thread_.joinable()) thread_.join();
  }
  bool WaitDone(DWORD timeout = kTimeout) { return PumpUntil([this] { return done_.load(); }, timeout); }
  bool done() const { return done_.load(); }

 private:
  CInvestigationReport report_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

class ReportStep : public ::testing::Test {
 protected:
  ReportStep() {
    foo_.name = "Foo";
    foo_.confirm = 1;
    set_.emplace(&foo_, FoundItem{kKindRegistryKey, "Software\\Foo", &foo_});
    set_.emplace(&foo_, FoundItem{kKindFile, "C:\\foo\\readme.txt", &foo_});
  }
  ThreatRecord foo_;
  ReportSet set_;
};

TEST_F(ReportStep, NothingHappensForAnEmptySetOrAStoppedScan) {
  struct Case {
    const char* name;
    bool empty;
    bool stopped;
  };
  const Case cases[] = {{"empty set", true, false}, {"stopped scan", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MailBed bed;
    bed.Set("QXTEST_MAPI_SEND", "0");
    gui::BoxRecorder boxes;
    std::atomic<bool> stop{c.stopped};
    ReportSet empty;
    {
      ReportRun run(c.empty ? empty : set_, &stop);
      ASSERT_TRUE(run.WaitDone());
    }
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(gui::WaitForOwnWindow(kStatusCaption, "#32770", 300), nullptr);
    EXPECT_EQ(bed.Journal(), "");
    EXPECT_TRUE(bed.TempFiles().empty());
  }
}

TEST_F(ReportStep, AsksThenShowsItsStatusWhileTheMailClientHoldsTheMessage) {
  gui::LetWineDrawFrames();
  MailBed bed;  // the provider shows its message window and waits for the user
  gui::BoxRecorder boxes;
  ReportRun run(set_, nullptr);

  HWND status = gui::WaitForOwnWindow(kStatusCaption, "#32770", kTimeout);
  ASSERT_NE(status, nullptr);
  HWND mail = gui::WaitForOwnWindow(kMailWindow, nullptr, kTimeout);
  ASSERT_NE(mail, nullptr);
  EXPECT_EQ(gui::WindowText(GetDlgItem(status, IDC_SEND_EMAIL_STATUS)), "Sending report. Please wait...");
  EXPECT_NE(SendDlgItemMessageA(status, IDC_SEND_EMAIL_ICON, STM_GETICON, 0, 0), 0);
  EXPECT_EQ(GetWindow(status, GW_OWNER), nullptr);
  // 319 by 34 dialog units.
  RECT units = {0, 0, 319, 34};
  MapDialogRect(status, &units);
  RECT client;
  GetClientRect(status, &client);
  EXPECT_EQ(client.right, units.right);
  EXPECT_EQ(client.bottom, units.bottom);
  EXPECT_FALSE(run.done());  // the scan thread waits for the mail client
  gui::PumpFor(300);
  gui::SaveScreenshot(status, gui::ScreenshotFolder() + "report_status.bmp");
  gui::SaveScreenshot(mail, gui::ScreenshotFolder() + "report_mail_client.bmp");

  gui::ClickButton(mail, IDOK);  // Send
  ASSERT_TRUE(run.WaitDone());
  EXPECT_FALSE(IsWindow(status));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, kQuestion);
  EXPECT_EQ(boxes.boxes[0].type, static_cast<UINT>(MB_OK));
  std::string journal = bed.Journal();
  EXPECT_NE(journal.find("MAPISendMail session=1 ui=0 flags=9 reserved=0\n"), std::string::npos) << journal;
  EXPECT_NE(journal.find("content=\"Foo;typeRegistryKey=Software\\Foo<CR><LF>Foo;typeFile=C:\\foo\\readme.txt<CR>"
                         "<LF>\"\n  -> 0\nMAPILogoff"),
            std::string::npos)
      << journal;
  EXPECT_TRUE(bed.TempFiles().empty());
}

TEST_F(ReportStep, AStopWhileTheQuestionShowsClosesItAndSendsNothing) {
  MailBed bed;
  bed.Set("QXTEST_MAPI_SEND", "0");
  std::atomic<bool> stop{false};
  ReportRun run(set_, &stop);
  // The real message box of the scan thread.
  HWND box = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    box = gui::WaitForOwnWindow(nullptr, "#32770", 0);
    if (box == nullptr) return false;
    for (const std::string& text : gui::ChildTexts(box, "Static"))
      if (text == kQuestion) return true;
    return false;
  }));
  EXPECT_FALSE(run.done());
  stop.store(true);
  ASSERT_TRUE(run.WaitDone());
  EXPECT_FALSE(IsWindow(box));
  EXPECT_EQ(gui::WaitForOwnWindow(kStatusCaption, "#32770", 300), nullptr);
  EXPECT_EQ(bed.Journal(), "");
  EXPECT_TRUE(bed.TempFiles().empty());
}

TEST_F(ReportStep, AStopWhileTheMailClientHoldsTheMessageEndsTheWaitAndLeavesTheClientItsAnswer) {
  MailBed bed;
  gui::BoxRecorder boxes;
  std::atomic<bool> stop{false};
  ReportRun run(set_, &stop);
  HWND mail = gui::WaitForOwnWindow(kMailWindow, nullptr, kTimeout);
  ASSERT_NE(mail, nullptr);
  HWND status = gui::WaitForOwnWindow(kStatusCaption, "#32770", kTimeout);
  ASSERT_NE(status, nullptr);
  // Stop, or Close of the program: the scan thread may end, the dialog goes.
  stop.store(true);
  ASSERT_TRUE(run.WaitDone());
  EXPECT_FALSE(IsWindow(status));
  EXPECT_TRUE(IsWindow(mail));
  // The user still decides in the client; the worker then ends as usual.
  gui::ClickButton(mail, IDCANCEL);
  ASSERT_TRUE(PumpUntil([&] { return bed.Journal().find("MAPILogoff") != std::string::npos; }));
  EXPECT_NE(bed.Journal().find("  -> 1\nMAPILogoff"), std::string::npos) << bed.Journal();
  ASSERT_TRUE(PumpUntil([&] { return bed.TempFiles().empty(); }));
}

// A real scan of a scratch folder on the scanning page: the threat's only
// item is a text file, which never confirms it, so the finding is withheld
// and mailed, and the page then finds nothing.
TEST(ReportOfAScan, TheWithheldFindingOfAScanIsMailed) {
  TheThreatDatabase().Clear();
  TheScanOptions().Clear();
  TheFoundList().clear();
  scantest::ScratchFolder scratch;
  scratch.Folder("app");
  scratch.File("app\\notes.txt", "notes");
  scratch.File("app\\other.txt", "other");
  scantest::DbBuilder db;
  int withheld = db.Threat("Withheld Adware", 1);
  db.Item(kSectionB, "app\\notes.txt", withheld);
  ASSERT_TRUE(db.Load(&TheThreatDatabase()));
  TheScanOptions().folders.push_back(scratch.root());

  MailBed bed;
  bed.Set("QXTEST_MAPI_SEND", "0");
  gui::BoxRecorder boxes;
  HWND host = CreateWindowExA(0, "Static", "Quellix Free", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 560, 460,
                              nullptr, nullptr, nullptr, nullptr);
  {
    CQuellixScanningGlg page;
    ASSERT_TRUE(page.Create(CQuellixScanningGlg::IDD, host));
    page.StartScan();
    ASSERT_TRUE(PumpUntil([&] { return boxes.boxes.size() >= 2; }));
    page.DestroyWindow();
  }
  DestroyWindow(host);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text, kQuestion);
  EXPECT_EQ(boxes.boxes[1].text, "No spyware found on you PC. Please, press OK to close the program.");
  EXPECT_TRUE(TheFoundList().empty());
  std::string journal = bed.Journal();
  EXPECT_NE(journal.find("content=\"Withheld Adware;typeFile=" + scratch.Path("app\\notes.txt") + "<CR><LF>\""),
            std::string::npos)
      << journal;
  EXPECT_TRUE(bed.TempFiles().empty());
  TheScanOptions().Clear();
  TheThreatDatabase().Clear();
}

}  // namespace
