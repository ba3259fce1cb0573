// The web update dialog and its worker in this process, against the tests'
// own maker's server on 127.0.0.1 (tests/http/maker_server.py) through
// WinINet: what each answer of the server leaves in a program folder of the
// test's own, what the dialog shows, and how it ends.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/env.h"
#include "base/win/program_settings.h"
#include "db/payload_writer.h"
#include "db/threat_database.h"
#include "gtest/gtest.h"
#include "res/messages.h"
#include "res/resource.h"
#include "tests/gui/app_shell_util.h"
#include "tests/gui/gui_harness.h"
#include "tests/gui/maker_server_process.h"
#include "update/update_site.h"
#include "update/web_update.h"
#include "update/win/update_dlg.h"
#include "update/win/update_link.h"

namespace {

constexpr DWORD kTimeout = 30000;
constexpr char kCaption[] = "Quellix Web Update";

// What the dialog and its boxes say.
constexpr char kStatusConnecting[] = "Initializing internet connection...";
constexpr char kStatusRequesting[] = "Sending request for new version...";
constexpr char kStatusDownloading[] = "New database is available. Downloading updates, please wait...";
constexpr char kStatusDownloadError[] = "Download error. Closing the application.";
constexpr char kMessageUpToDate[] = "Your database is up to date. No updates available.";
constexpr char kMessageUpdated[] = "Database is updated successfully.";

// A program folder of the test's own holding the update's files.
class UpdateFolder {
 public:
  UpdateFolder() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    static int counter = 0;
    folder_ = std::string(temp) + "qx_update_" + std::to_string(GetCurrentProcessId()) + "_" +
              std::to_string(++counter) + "\\";
    CreateDirectoryA(folder_.c_str(), nullptr);
  }
  ~UpdateFolder() {
    for (const char* name : {"vizuz.dat", "~vizuz.dat", "dbinfo.dat"}) DeleteFileA((folder_ + name).c_str());
    RemoveDirectoryA(folder_.c_str());
  }
  const std::string& folder() const { return folder_; }
  std::string Read(const std::string& name) const {
    std::string s;
    return Env::Default()->ReadFileToString(folder_ + name, &s) ? s : "<missing>";
  }
  void Write(const std::string& name, const std::string& data) const {
    ASSERT_TRUE(Env::Default()->WriteFileAtomically(folder_ + name, data));
  }

 private:
  std::string folder_;
};

// A database of one threat, named so that the old and the new tell apart.
std::string DatabaseImage(const std::string& threat_name, size_t items = 1) {
  Payload payload;
  ThreatRecord t;
  t.name = threat_name;
  t.level = 1;
  payload.threats.push_back(t);
  for (size_t i = 0; i < items; ++i) {
    PayloadItem item;
    // Names that do not compress away, so that the file spans many pieces.
    item.path = "%WinDir%\\" + threat_name + std::to_string(i * 2654435761u) + ".exe";
    payload.sections[kSectionB].items.push_back(item);
  }
  std::string image, error;
  EXPECT_TRUE(EncodeDatabaseImage(WritePayload(payload), &image, &error)) << error;
  return image;
}

// The dialog as the program runs it, keeping what reached it.
class RecordingUpdateDlg : public CUpdateDlg {
 public:
  explicit RecordingUpdateDlg(const std::string& folder) : CUpdateDlg(folder) {}
  std::vector<std::string> statuses;  // the texts of WM_UPDATE_STATUS, in order
  std::string last_status;            // the status line as the dialog went
  int progress_high = -1;             // the bar's range as the dialog went

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_UPDATE_STATUS && wParam) statuses.push_back(reinterpret_cast<const char*>(wParam));
    if (message == WM_DESTROY) {
      last_status = GetDlgItemText(IDC_UPDATE_STATUS);
      progress_high = static_cast<int>(SendDlgItemMessageA(m_hWnd, IDC_UPDATE_PROGRESS, PBM_GETRANGE, FALSE, 0));
    }
    return CUpdateDlg::WindowProc(message, wParam, lParam);
  }
};

// Runs the dialog modally; drive (if any) gets its window on another thread.
INT_PTR RunDialog(CUpdateDlg& dialog, const std::function<void(HWND)>& drive = nullptr) {
  std::thread driver([&] {
    if (!drive) return;
    HWND hwnd = gui::WaitForOwnWindow(kCaption, "#32770", kTimeout);
    if (hwnd) drive(hwnd);
  });
  INT_PTR result = dialog.DoModal();
  driver.join();
  return result;
}

// Waits until the dialog's progress bar has reached pos.
bool WaitForProgress(HWND dialog, int pos) {
  HWND bar = GetDlgItem(dialog, IDC_UPDATE_PROGRESS);
  DWORD start = GetTickCount();
  while (static_cast<int>(SendMessageA(bar, PBM_GETPOS, 0, 0)) < pos) {
    if (GetTickCount() - start > kTimeout) return false;
    Sleep(20);
  }
  return true;
}

std::vector<std::string> BoxTexts(const gui::BoxRecorder& boxes) {
  std::vector<std::string> texts;
  for (const auto& b : boxes.boxes) texts.push_back(b.text);
  return texts;
}

class UpdateDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Ready()) << "the test server did not start";
    old_db_ = DatabaseImage("Old");
    new_db_ = DatabaseImage("New", 6000);
    ASSERT_GT(new_db_.size(), 32768u);  // many transfer buffers long
    folder_.Write("vizuz.dat", old_db_);
  }

  gui::MakerServerProcess server_;
  UpdateFolder folder_;
  std::string old_db_, new_db_;
};

const std::vector<std::string> kAllStatuses = {kStatusConnecting, kStatusRequesting, kStatusDownloading};

TEST_F(UpdateDialogTest, ServerAnswersDecideTheResultAndWhatChanges) {
  enum Ends { kUpToDate, kUpdated, kError };
  const struct Case {
    const char* what;
    const char* dbinfo;   // null: none
    const char* page;     // null: no version page on the server
    const char* version_how;
    const char* database;  // "new", "html" or null (none on the server)
    const char* database_how;
    bool refused;  // the setting names a port where nothing listens
    Ends ends;
    const char* dbinfo_after;  // when updated
  } cases[] = {
      {"same version", "1200", "1200", "", "new", "", false, kUpToDate, nullptr},
      {"digits then letters", "1200", "1201beta", "", "new", "", false, kUpdated, "1201"},
      {"negative installed number", "-1", "2000000000", "", "new", "", false, kUpToDate, nullptr},
      {"dbinfo longer than 10 bytes", "1200000000999", "1300000000", "", "new", "", false, kUpdated, "1300000000"},
      {"no dbinfo", nullptr, "3", "", "new", "", false, kUpdated, "3"},
      {"connection cut short", "1200", "1201", "", "new", "cut=6000", false, kError, nullptr},
      {"no length announced", "1200", "1201", "", "new", "nolength=1", false, kError, nullptr},
      {"version page missing (404)", "1200", nullptr, "", "new", "", false, kError, nullptr},
      {"version page fails (500)", "1200", "1201", "status=500", "new", "", false, kError, nullptr},
      {"database fails (500)", "1200", "1201", "", "new", "status=500", false, kError, nullptr},
      {"download is no database", "1200", "1201", "", "html", "", false, kError, nullptr},
      {"connection refused", "1200", "1201", "", "new", "", true, kError, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UpdateFolder folder;
    folder.Write("vizuz.dat", old_db_);
    if (c.dbinfo) folder.Write("dbinfo.dat", c.dbinfo);
    ASSERT_TRUE(server_.Put(kVersionPagePath, c.page ? c.page : ""));
    if (!c.page) ASSERT_TRUE(server_.Behave(kVersionPagePath, "status=404"));
    else ASSERT_TRUE(server_.Behave(kVersionPagePath, c.version_how));
    std::string served = std::string(c.database) == "html" ? "<html><body>Moved</body></html>" : new_db_;
    ASSERT_TRUE(server_.Put(kDatabaseDownloadPath, served));
    ASSERT_TRUE(server_.Behave(kDatabaseDownloadPath, c.database_how));
    size_t requests_before = server_.Requests().size();

    // The refused case points the setting elsewhere for its run.
    std::unique_ptr<gui::ScopedRegistryString> refusing_server;
    if (c.refused) {
      refusing_server = std::make_unique<gui::ScopedRegistryString>(
          HKEY_CURRENT_USER, kProgramSettingsKey, "Server",
          "http://127.0.0.1:" + std::to_string(gui::MakerServerProcess::ClosedPort()));
    }
    gui::BoxRecorder boxes;
    RecordingUpdateDlg dialog(folder.folder());
    INT_PTR result = RunDialog(dialog);
    refusing_server.reset();

    std::vector<std::string> requests = server_.Requests();
    requests.erase(requests.begin(), requests.begin() + requests_before);
    switch (c.ends) {
      case kUpToDate:
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(BoxTexts(boxes), std::vector<std::string>{kMessageUpToDate});
        EXPECT_EQ(requests, std::vector<std::string>{kVersionPagePath});  // nothing downloaded
        EXPECT_EQ(dialog.statuses, std::vector<std::string>(kAllStatuses.begin(), kAllStatuses.begin() + 2));
        break;
      case kUpdated:
        EXPECT_EQ(result, IDOK);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, kMessageUpdated);
        EXPECT_EQ(boxes.boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
        EXPECT_EQ(dialog.statuses, kAllStatuses);
        EXPECT_EQ(dialog.progress_high, static_cast<int>(new_db_.size()));
        break;
      case kError:
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_EQ(dialog.last_status, kStatusDownloadError);
        break;
    }
    EXPECT_EQ(folder.Read("vizuz.dat"), c.ends == kUpdated ? new_db_ : old_db_);
    EXPECT_EQ(folder.Read("dbinfo.dat"), c.dbinfo_after ? c.dbinfo_after : (c.dbinfo ? c.dbinfo : "<missing>"));
    if (c.ends == kUpdated) {
      EXPECT_EQ(folder.Read("~vizuz.dat"), "<missing>");
    }
  }
}

// Cancel during the download: the worker stops, the part received stays as
// ~vizuz.dat, nothing else changes, no message; the caller reloads (IDOK).
// The screenshot shows the dialog while the transfer is held.
TEST_F(UpdateDialogTest, CancelDuringTheDownloadStopsItAndAsksForTheReload) {
  gui::LetWineDrawFrames();
  folder_.Write("dbinfo.dat", "1200");
  ASSERT_TRUE(server_.Put(kVersionPagePath, "1201"));
  ASSERT_TRUE(server_.Put(kDatabaseDownloadPath, new_db_));
  // The server holds the rest back after a part; Cancel once some of it is in.
  const int part = 4096;
  ASSERT_TRUE(server_.Behave(kDatabaseDownloadPath, "hold=16384"));
  gui::BoxRecorder boxes;
  RecordingUpdateDlg dialog(folder_.folder());
  std::string status_while_held;
  INT_PTR result = RunDialog(dialog, [&](HWND hwnd) {
    ASSERT_TRUE(WaitForProgress(hwnd, part));
    status_while_held = gui::WindowText(GetDlgItem(hwnd, IDC_UPDATE_STATUS));
    gui::PaintNow(hwnd);
    gui::SaveScreenshot(hwnd, gui::ScreenshotFolder() + "update_dialog.bmp");
    shell_test::SendClick(hwnd, IDC_UPDATE_CANCEL);
  });
  ASSERT_TRUE(server_.Release());
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(status_while_held, kStatusDownloading);
  // The worker ends at its next piece; then the partial file is closed.
  std::string partial;
  DWORD start = GetTickCount();
  do {
    Sleep(50);
    partial = folder_.Read("~vizuz.dat");
  } while ((partial == "<missing>" || partial.size() < static_cast<size_t>(part)) && GetTickCount() - start < kTimeout);
  EXPECT_GE(partial.size(), static_cast<size_t>(part));
  EXPECT_LT(partial.size(), new_db_.size());
  EXPECT_EQ(partial, new_db_.substr(0, partial.size()));
  EXPECT_EQ(folder_.Read("vizuz.dat"), old_db_);
  EXPECT_EQ(folder_.Read("dbinfo.dat"), "1200");
  EXPECT_TRUE(boxes.boxes.empty());
}

// Escape and the close box end the dialog with IDCANCEL and leave the worker
// to finish: it puts the database in place but reaches none of the
// dialog's windows any more.
TEST_F(UpdateDialogTest, EscapeLeavesTheWorkerToFinishWithoutTheDialog) {
  folder_.Write("dbinfo.dat", "1200");
  ASSERT_TRUE(server_.Put(kVersionPagePath, "1201"));
  ASSERT_TRUE(server_.Put(kDatabaseDownloadPath, new_db_));
  ASSERT_TRUE(server_.Behave(kDatabaseDownloadPath, "hold=4096"));
  gui::BoxRecorder boxes;
  std::vector<std::string> statuses;
  {
    RecordingUpdateDlg dialog(folder_.folder());
    INT_PTR result = RunDialog(dialog, [&](HWND hwnd) {
      ASSERT_TRUE(WaitForProgress(hwnd, 4096));
      PostMessageA(hwnd, WM_COMMAND, IDCANCEL, 0);  // what Escape sends
    });
    EXPECT_EQ(result, IDCANCEL);
    statuses = dialog.statuses;
  }  // the dialog object is gone; the worker goes on
  ASSERT_TRUE(server_.Release());
  DWORD start = GetTickCount();
  while (folder_.Read("dbinfo.dat") != "1201" && GetTickCount() - start < kTimeout) Sleep(50);
  EXPECT_EQ(folder_.Read("dbinfo.dat"), "1201");
  EXPECT_EQ(folder_.Read("vizuz.dat"), new_db_);
  EXPECT_EQ(statuses, kAllStatuses);
  // Its own message box still tells the user.
  start = GetTickCount();
  while (boxes.boxes.empty() && GetTickCount() - start < kTimeout) Sleep(50);
  EXPECT_EQ(BoxTexts(boxes), std::vector<std::string>{kMessageUpdated});
}

// Another process holds vizuz.dat open (reading, without letting it be
// deleted) when the new database is to take its place: the swap fails, the
// old database and version stay, and the dialog reports the error.
TEST_F(UpdateDialogTest, DatabaseHeldOpenByAnotherProcessStaysAsItWas) {
  folder_.Write("dbinfo.dat", "1200");
  ASSERT_TRUE(server_.Put(kVersionPagePath, "1201"));
  ASSERT_TRUE(server_.Put(kDatabaseDownloadPath, new_db_));
  ASSERT_TRUE(server_.Behave(kDatabaseDownloadPath, ""));
  std::string command = "\"" + gui::BinFolder() + "qxtest_hold_file.exe\" \"" + folder_.folder() + "vizuz.dat\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION holder = {};
  ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &holder));
  CloseHandle(holder.hThread);
  // The holder says it has the file by making a marker beside it.
  DWORD start = GetTickCount();
  while (folder_.Read("vizuz.dat.held") == "<missing>" && GetTickCount() - start < kTimeout) Sleep(20);
  ASSERT_NE(folder_.Read("vizuz.dat.held"), "<missing>");
  gui::BoxRecorder boxes;
  RecordingUpdateDlg dialog(folder_.folder());
  INT_PTR result = RunDialog(dialog);
  TerminateProcess(holder.hProcess, 0);
  WaitForSingleObject(holder.hProcess, kTimeout);
  CloseHandle(holder.hProcess);
  DeleteFileA((folder_.folder() + "vizuz.dat.held").c_str());
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(dialog.last_status, kStatusDownloadError);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(folder_.Read("~vizuz.dat"), new_db_);  // the download was whole; the swap failed
  EXPECT_EQ(folder_.Read("vizuz.dat"), old_db_);
  EXPECT_EQ(folder_.Read("dbinfo.dat"), "1200");
}

// The link between dialog and worker: once the dialog has closed it no
// message reaches the window, and closing it while the worker waits on a
// send answers that send rather than hanging.
TEST(UpdateLink, ClosedLinkDeliversNothingAndClosingAnswersASendInProgress) {
  struct Counter {
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
      if (message == WM_UPDATE_STATUS) {
        ++*reinterpret_cast<int*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        return 0;
      }
      return DefWindowProcA(hwnd, message, wParam, lParam);
    }
  };
  WNDCLASSA wc = {};
  wc.lpfnWndProc = &Counter::Proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "QxUpdateLinkTest";
  RegisterClassA(&wc);
  HWND window = CreateWindowA("QxUpdateLinkTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  int received = 0;
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&received));

  UpdateLink link(window, window);
  // A send from the worker while this thread is busy elsewhere: Close
  // answers it while it waits.
  std::thread worker([&] { link.SendToDialog(WM_UPDATE_STATUS, 0, 0); });
  // The worker is inside its send once this thread has a sent message
  // waiting for it.
  EXPECT_TRUE(gui::WaitUntil([] { return (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0; },
                             kTimeout));
  link.Close();
  worker.join();
  EXPECT_EQ(received, 1);

  // Once closed the link refuses at once: the sends return without this
  // thread answering them (a send that went through would wait for it
  // forever), and nothing was posted to its queue.
  std::thread late([&] {
    link.SendToDialog(WM_UPDATE_STATUS, 0, 0);
    link.PostToDialog(WM_UPDATE_STATUS, 0, 0);
    link.SendToProgress(WM_UPDATE_STATUS, 0, 0);
  });
  late.join();
  MSG queued;
  EXPECT_FALSE(PeekMessageA(&queued, window, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(received, 1);
  DestroyWindow(window);
}

}  // namespace
