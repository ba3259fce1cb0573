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

#include "app/win/process_objects.h"
#include "app/win/scanning_page.h"
#include "base/crc32.h"
#include "base/text.h"
#include "db/payload_writer.h"
#include "db/threat_database.h"
#include "fw/win/message_box.h"
#include "gtest/gtest.h"
#include "report/win/investigation_report.h"
#include "res/resource.h"
#include "scan/scan_options.h"
#include "tests/engine/scan_test_util.h"
#include "tests/gui/app_shell_util.h"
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
  bool WaitDone(DWORD timeout = kTimeout) { return gui::PumpUntil([this] { return done_.load(); }, timeout); }
  bool done() const { return done_.load(); }

 private:
  CInvestigationReport report_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

class ReportStep : public ::testing::Test {
 protected:
  mail_test::FooReportSet foo_;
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
      ReportRun run(c.empty ? empty : foo_.set, &stop);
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
  ReportRun run(foo_.set, nullptr);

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
  gui::PaintNow(status);
  gui::PaintNow(mail);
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
  ReportRun run(foo_.set, &stop);
  // The real message box of the scan thread.
  HWND box = nullptr;
  ASSERT_TRUE(gui::PumpUntil([&] {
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
  ReportRun run(foo_.set, &stop);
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
  ASSERT_TRUE(gui::PumpUntil([&] { return bed.Journal().find("MAPILogoff") != std::string::npos; }));
  EXPECT_NE(bed.Journal().find("  -> 1\nMAPILogoff"), std::string::npos) << bed.Journal();
  ASSERT_TRUE(gui::PumpUntil([&] { return bed.TempFiles().empty(); }));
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
    ASSERT_TRUE(gui::PumpUntil([&] { return boxes.boxes.size() >= 2; }));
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

// The error mode is the process's own, set once when the program starts: a
// scan leaves it as it is from start to end, so that a restore or a
// registration helper running meanwhile neither clears it nor has a scan's
// change stick. The mode is read while the scan thread tells of its report.
TEST(ReportOfAScan, TheScanLeavesTheErrorModeAsItIs) {
  TheThreatDatabase().Clear();
  TheScanOptions().Clear();
  TheFoundList().clear();
  scantest::ScratchFolder scratch;
  scratch.File("notes.txt", "notes");
  scantest::DbBuilder db;
  db.Item(kSectionB, "notes.txt", db.Threat("Withheld Adware", 1));
  ASSERT_TRUE(db.Load(&TheThreatDatabase()));
  TheScanOptions().folders.push_back(scratch.root());
  using GetErrorModeFunction = UINT(WINAPI*)();
  auto get_error_mode = reinterpret_cast<GetErrorModeFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetErrorMode")));
  ASSERT_NE(get_error_mode, nullptr);

  MailBed bed;
  bed.Set("QXTEST_MAPI_SEND", "0");
  const UINT before = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  std::atomic<int> boxes{0};
  std::atomic<UINT> during_scan{0xFFFFFFFF};
  MessageBoxHandler previous = SetMessageBoxHandler([&](HWND, const char*, const char*, UINT) {
    if (boxes++ == 0) during_scan = get_error_mode();  // the scan thread's box
    return IDOK;
  });
  HWND host = CreateWindowExA(0, "Static", "Quellix Free", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 560, 460,
                              nullptr, nullptr, nullptr, nullptr);
  {
    CQuellixScanningGlg page;
    ASSERT_TRUE(page.Create(CQuellixScanningGlg::IDD, host));
    page.StartScan();
    EXPECT_TRUE(gui::PumpUntil([&] { return boxes >= 2; }));
    page.DestroyWindow();
  }
  DestroyWindow(host);
  SetMessageBoxHandler(previous);
  EXPECT_EQ(during_scan.load(), static_cast<UINT>(SEM_NOOPENFILEERRORBOX));
  EXPECT_EQ(get_error_mode(), static_cast<UINT>(SEM_NOOPENFILEERRORBOX));
  SetErrorMode(before);
  TheScanOptions().Clear();
  TheThreatDatabase().Clear();
}

struct PageSearch {
  int id;
  HWND found;
};

BOOL CALLBACK FindPage(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<PageSearch*>(param);
  if (GetDlgCtrlID(hwnd) != search->id) return TRUE;
  search->found = GetParent(hwnd);
  return FALSE;
}

// The page of another process's frame that holds control `id`.
HWND PageWith(HWND frame, int id) {
  PageSearch search = {id, nullptr};
  EnumChildWindows(frame, &FindPage, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// quellix.exe from a program folder whose database withholds a text file:
// Close while the mail client holds the report ends the program at once.
TEST(ReportInTheProgram, CloseWhileTheMailClientHoldsTheReportEndsTheProgram) {
  MailBed bed;  // the provider shows its message window and waits
  shell_test::ProgramCopy copy([] {
    std::vector<std::string> files = shell_test::AllProgramFiles();
    files.push_back("MAPI32.DLL");
    return files;
  }());
  std::string scan = bed.folder() + "scan";
  CreateDirectoryA(scan.c_str(), nullptr);
  CreateDirectoryA((scan + "\\app").c_str(), nullptr);
  HANDLE notes = CreateFileA((scan + "\\app\\notes.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                             nullptr);
  ASSERT_NE(notes, INVALID_HANDLE_VALUE);
  CloseHandle(notes);
  Payload payload;
  ThreatRecord threat;
  threat.name = "Withheld Adware";
  threat.confirm = 1;
  payload.threats.push_back(threat);
  payload.sections[kSectionB].items.push_back({Crc32("NOTES.TXT"), 0, "", "app\\notes.txt"});
  std::string image, error;
  ASSERT_TRUE(EncodeDatabaseImage(WritePayload(payload), &image, &error)) << error;
  HANDLE db = CreateFileA((copy.folder() + "vizuz.dat").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(db, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(db, image.data(), static_cast<DWORD>(image.size()), &written, nullptr);
  CloseHandle(db);

  gui::Process program;
  ASSERT_TRUE(program.Start(copy.folder(), "quellix.exe"));
  HWND advert = shell_test::WaitForAdvert(program.Id(), kTimeout);
  ASSERT_NE(advert, nullptr);
  shell_test::CloseAdvert(advert);
  ASSERT_TRUE(shell_test::CloseStartupTip(program.Id(), kTimeout));
  HWND frame = nullptr;
  HWND method = nullptr;
  ASSERT_TRUE(gui::PumpUntil([&] {
    frame = gui::WaitForWindow(program.Id(), "Quellix Free", "#32770", 0);
    method = frame ? PageWith(frame, IDC_METHOD_CUSTOM) : nullptr;
    return method != nullptr && IsWindowEnabled(GetDlgItem(frame, IDC_FRAME_NEXT));
  }));
  // Custom: only the folder to scan.
  SendDlgItemMessageA(method, IDC_METHOD_EXPRESS, BM_SETCHECK, BST_UNCHECKED, 0);
  SendDlgItemMessageA(method, IDC_METHOD_CUSTOM, BM_SETCHECK, BST_CHECKED, 0);
  shell_test::SendClick(method, IDC_METHOD_CUSTOM);
  shell_test::SendClick(frame, IDC_FRAME_NEXT);
  HWND custom = PageWith(frame, IDC_CUSTOM_FOLDER_EDIT);
  ASSERT_NE(custom, nullptr);
  for (int id : {IDC_CUSTOM_DEEP, IDC_CUSTOM_FAST, IDC_CUSTOM_COOKIES, IDC_CUSTOM_MEMORY, IDC_CUSTOM_ALL_DRIVES,
                 IDC_CUSTOM_DRIVES})
    SendDlgItemMessageA(custom, id, BM_SETCHECK, BST_UNCHECKED, 0);
  SendDlgItemMessageA(custom, IDC_CUSTOM_FOLDER, BM_SETCHECK, BST_CHECKED, 0);
  shell_test::SendClick(custom, IDC_CUSTOM_FOLDER);
  SetDlgItemTextA(custom, IDC_CUSTOM_FOLDER_EDIT, scan.c_str());
  shell_test::SendClick(frame, IDC_FRAME_NEXT);

  HWND question = shell_test::WaitForMessageBox(program.Id(), kQuestion, kTimeout);
  ASSERT_NE(question, nullptr);
  shell_test::AnswerOk(question);
  HWND status = gui::WaitForWindow(program.Id(), kStatusCaption, "#32770", kTimeout);
  ASSERT_NE(status, nullptr);
  HWND mail = gui::WaitForWindow(program.Id(), kMailWindow, nullptr, kTimeout);
  ASSERT_NE(mail, nullptr);
  EXPECT_EQ(gui::WindowText(GetDlgItem(status, IDC_SEND_EMAIL_STATUS)), "Sending report. Please wait...");

  gui::ClickButton(frame, IDC_FRAME_CLOSE);
  ASSERT_TRUE(program.WaitForExit(kTimeout));
  EXPECT_EQ(program.ExitCode(), 0u);
  // The client had the report and gave no answer: nothing was sent, and
  // the report file stays, as when no mail could be sent.
  std::string journal = bed.Journal();
  EXPECT_NE(journal.find("content=\"Withheld Adware;typeFile=" + scan + "\\app\\notes.txt<CR><LF>\"\n"),
            std::string::npos)
      << journal;
  EXPECT_EQ(journal.find("MAPILogoff"), std::string::npos) << journal;
  std::vector<std::string> files = bed.TempFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(MailBed::IsReportName(files[0]));
}

}  // namespace
