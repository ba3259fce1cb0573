// The web update dialog and its worker in this process, against the tests'
// own maker's server on 127.0.0.1 (tests/http/maker_server.py) through
// WinINet: what each answer of the server leaves in a program folder of the
// test's own, what the dialog shows, and how it ends. The server signs the
// releases with a key pair it makes for the test (openssl on the host), and
// the machine's UpdateKeys trusts it while the test runs.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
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
#include "update/release_check.h"
#include "update/release_crypto.h"
#include "update/installed_version.h"
#include "update/release_manifest.h"
#include "update/update_keys.h"
#include "update/update_site.h"
#include "update/version_number.h"
#include "update/web_update.h"
#include "update/win/update_dlg.h"
#include "update/win/update_link.h"
#include "update/win/update_machine_lock.h"
#include "update/win/wininet_site.h"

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
constexpr char kMessageUpdateRunning[] =
    "Another database update is running on this computer. Please try again when it has finished.";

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
    for (const std::string& name : Files()) DeleteFileA((folder_ + name).c_str());
    RemoveDirectoryA(folder_.c_str());
  }
  // The names of the folder's files, in the order listed.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder_ + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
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
    const std::string key = server_.MakeKey("maker");
    ASSERT_FALSE(key.empty()) << "the server made no key (openssl)";
    trusted_ = std::make_unique<gui::ScopedUpdateKeys>(std::vector<std::string>{key});
    ASSERT_TRUE(trusted_->ok());
  }

  // The database on the server, and its manifest signed by the trusted key.
  void Publish(const std::string& database, long long version) {
    ASSERT_TRUE(server_.Put(kDatabaseDownloadPath, database));
    ASSERT_TRUE(server_.Sign("maker", version));
  }

  gui::MakerServerProcess server_;
  std::unique_ptr<gui::ScopedUpdateKeys> trusted_;
  UpdateFolder folder_;
  std::string old_db_, new_db_;
};

const std::vector<std::string> kAllStatuses = {kStatusConnecting, kStatusRequesting, kStatusDownloading};

TEST_F(UpdateDialogTest, ServerAnswersDecideTheResultAndWhatChanges) {
  enum Ends { kUpToDate, kUpdated, kError };
  // Without dbinfo.dat the database the program shipped with is installed.
  const std::string older_than_shipped = std::to_string(ShippedDatabaseVersion() - 1);
  const std::string newer_than_shipped = std::to_string(ShippedDatabaseVersion() + 1);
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
      {"no dbinfo, older than the shipped database", nullptr, older_than_shipped.c_str(), "", "new", "", false,
       kUpToDate, nullptr},
      {"no dbinfo, newer than the shipped database", nullptr, newer_than_shipped.c_str(), "", "new", "", false,
       kUpdated, newer_than_shipped.c_str()},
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
    Publish(served, c.page ? static_cast<long long>(ParseVersionNumber(c.page)) : 1201);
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
        EXPECT_EQ(result, IDCANCEL);  // nothing changed: nothing to load again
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
        EXPECT_EQ(requests, (std::vector<std::string>{kVersionPagePath, kManifestPath, kDatabaseDownloadPath}));
        break;
      case kError:
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_EQ(dialog.last_status, kStatusDownloadError);
        break;
    }
    EXPECT_EQ(folder.Read("vizuz.dat"), c.ends == kUpdated ? new_db_ : old_db_);
    EXPECT_EQ(folder.Read("dbinfo.dat"), c.dbinfo_after ? c.dbinfo_after : (c.dbinfo ? c.dbinfo : "<missing>"));
    // Nothing of the download is left beside the database.
    std::vector<std::string> files = {"vizuz.dat"};
    if (c.dbinfo || c.dbinfo_after) files.insert(files.begin(), "dbinfo.dat");
    EXPECT_EQ(folder.Files(), files);
  }
}

// Every release that does not verify is refused with its message box and
// nothing changes: no success box, no reload, no file left behind.
TEST_F(UpdateDialogTest, ReleasesThatDoNotVerifyNeverReachTheDatabase) {
  ASSERT_FALSE(server_.MakeKey("other").empty());
  // Another database of the very size of the signed one: it parses, and
  // only its hash tells it apart.
  std::string hostile;
  for (char c = 'a'; c <= 'z' && hostile.size() != new_db_.size(); ++c)
    hostile = DatabaseImage(std::string("Ev") + c, 6000);
  ASSERT_EQ(hostile.size(), new_db_.size());
  const struct Case {
    const char* what;
    std::function<void()> serve;
    ReleaseVerdict verdict;
  } cases[] = {
      {"unsigned", [&] { ASSERT_TRUE(server_.Put(kDatabaseDownloadPath, new_db_)); }, ReleaseVerdict::kMissing},
      {"wrongly signed",
       [&] {
         ASSERT_TRUE(server_.Put(kDatabaseDownloadPath, new_db_));
         ASSERT_TRUE(server_.Sign("other", 1201));
       },
       ReleaseVerdict::kUntrusted},
      {"rolled back", [&] { Publish(new_db_, 1199); }, ReleaseVerdict::kNotNewer},
      {"truncated",
       [&] {
         Publish(new_db_, 1201);
         ASSERT_TRUE(server_.Put(kDatabaseDownloadPath, new_db_.substr(0, new_db_.size() - 100)));
       },
       ReleaseVerdict::kSizeMismatch},
      {"resized",
       [&] {
         Publish(new_db_, 1201);
         ASSERT_TRUE(server_.Put(kDatabaseDownloadPath, new_db_ + std::string(100, '\0')));
       },
       ReleaseVerdict::kSizeMismatch},
      {"hostile: parses, other hash",
       [&] {
         Publish(new_db_, 1201);
         ASSERT_TRUE(server_.Put(kDatabaseDownloadPath, hostile));
       },
       ReleaseVerdict::kHashMismatch},
  };
  ASSERT_TRUE(server_.Put(kVersionPagePath, "1201"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No manifest of an earlier case: signing serves one again.
    ASSERT_TRUE(server_.Behave(kManifestPath, "status=404"));
    c.serve();
    UpdateFolder folder;
    folder.Write("vizuz.dat", old_db_);
    folder.Write("dbinfo.dat", "1200");
    gui::BoxRecorder boxes;
    RecordingUpdateDlg dialog(folder.folder());
    INT_PTR result = RunDialog(dialog);
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // A release of no trusted key names the keys that are: the built-in one
    // and the test's own from the machine's settings.
    EXPECT_EQ(boxes.boxes[0].text,
              ReleaseRefusalMessage(c.verdict, ReleaseTrust{{}, nullptr, DescribeTrustedKeys(true, 1, 0)}));
    EXPECT_EQ(boxes.boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_NE(dialog.last_status, kStatusDownloadError);
    EXPECT_EQ(folder.Read("vizuz.dat"), old_db_);
    EXPECT_EQ(folder.Read("dbinfo.dat"), "1200");
    EXPECT_EQ(folder.Files(), (std::vector<std::string>{"dbinfo.dat", "vizuz.dat"}));
  }
}

// A signature made natively (openssl on the host) verifies through
// CryptoAPI under Wine, and only over its own text.
TEST_F(UpdateDialogTest, HostSignatureVerifiesThroughCryptoApi) {
  const std::string key = server_.MakeKey("host");
  ASSERT_FALSE(key.empty());
  ASSERT_TRUE(server_.Put(kDatabaseDownloadPath, new_db_));
  ASSERT_TRUE(server_.Sign("host", 1201));
  // Read back the way the update reads it.
  std::unique_ptr<UpdateSite> site = std::make_unique<CWinInetSite>(ConfiguredMakerServer());
  ASSERT_TRUE(site->OpenSession());
  std::unique_ptr<SiteResource> r = site->Open(kManifestPath);
  ASSERT_TRUE(r);
  std::string text;
  char buf[4096];
  size_t got = 0;
  while (r->Read(buf, sizeof buf, &got) && got > 0) text.append(buf, got);
  std::unique_ptr<ReleaseCrypto> crypto = NewPlatformReleaseCrypto();
  ReleaseManifest m;
  std::string detail;
  EXPECT_EQ(CheckReleaseManifest(&text, 1200, ReleaseTrust{{key}, crypto.get()}, &m, &detail),
            ReleaseVerdict::kAccepted)
      << detail;
  std::unique_ptr<Sha256> sha = crypto->NewSha256();
  std::string digest;
  ASSERT_TRUE(sha && sha->Update(new_db_) && sha->Finish(&digest));
  EXPECT_EQ(CheckReleaseDownload(m, new_db_.size(), digest), ReleaseVerdict::kAccepted);
  EXPECT_EQ(crypto->Verify(key, m.signed_text + " ", m.signature), SignatureCheck::kBad);

  // The Windows quellix-db verifies it too, and refuses another file.
  folder_.Write("maker.pem", key);
  folder_.Write("vizuz.sig", text);
  folder_.Write("new.dat", new_db_);
  auto verify = [&](const std::string& db) {
    std::string command = "\"" + gui::BinFolder() + "quellix-db.exe\" verify --key \"" + folder_.folder() +
                          "maker.pem\" \"" + folder_.folder() + db + "\" \"" + folder_.folder() + "vizuz.sig\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &info))
      return DWORD{999};
    CloseHandle(info.hThread);
    WaitForSingleObject(info.hProcess, kTimeout);
    DWORD code = 999;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hProcess);
    return code;
  };
  EXPECT_EQ(verify("new.dat"), 0u);
  EXPECT_EQ(verify("vizuz.dat"), 1u);
}

// While another update holds the machine's update lock (another instance of
// the program), an update asks nothing of the server and changes nothing.
TEST_F(UpdateDialogTest, OneUpdateAtATimeOnTheMachine) {
  folder_.Write("dbinfo.dat", "1200");
  ASSERT_TRUE(server_.Put(kVersionPagePath, "1201"));
  Publish(new_db_, 1201);
  const size_t requests_before = server_.Requests().size();
  INT_PTR result = 0;
  gui::BoxRecorder boxes;
  std::thread other([&] {
    UpdateMachineLock held;  // taken on a thread of its own, as another update would
    ASSERT_TRUE(held.held());
    RecordingUpdateDlg dialog(folder_.folder());
    result = RunDialog(dialog);
  });
  other.join();
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(BoxTexts(boxes), std::vector<std::string>{kMessageUpdateRunning});
  EXPECT_EQ(server_.Requests().size(), requests_before);
  EXPECT_EQ(folder_.Read("vizuz.dat"), old_db_);
  // Free again, the next update goes through.
  RecordingUpdateDlg dialog(folder_.folder());
  EXPECT_EQ(RunDialog(dialog), IDOK);
  EXPECT_EQ(folder_.Read("vizuz.dat"), new_db_);
}


// Cancel, Escape and the close box during the download are one: the
// worker stops at its next piece and removes what it received, nothing else
// changes, no message, and the caller loads nothing again (IDCANCEL). The
// screenshot shows the dialog while the transfer is held.
TEST_F(UpdateDialogTest, CancelEscapeAndCloseDuringTheDownloadUndoIt) {
  gui::LetWineDrawFrames();
  const struct Case {
    const char* what;
    std::function<void(HWND)> stop;
  } cases[] = {
      {"Cancel", [](HWND hwnd) { shell_test::SendClick(hwnd, IDC_UPDATE_CANCEL); }},
      {"Escape", [](HWND hwnd) { PostMessageA(hwnd, WM_COMMAND, IDCANCEL, 0); }},
      {"close box", [](HWND hwnd) { PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); }},
  };
  ASSERT_TRUE(server_.Put(kVersionPagePath, "1201"));
  Publish(new_db_, 1201);
  bool shot = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UpdateFolder folder;
    folder.Write("vizuz.dat", old_db_);
    folder.Write("dbinfo.dat", "1200");
    // The server holds the rest back after a part; stop once some of it is in.
    const int part = 4096;
    ASSERT_TRUE(server_.Behave(kDatabaseDownloadPath, "hold=16384"));
    gui::BoxRecorder boxes;
    std::string status_while_held;
    INT_PTR result = 0;
    {
      RecordingUpdateDlg dialog(folder.folder());
      result = RunDialog(dialog, [&](HWND hwnd) {
        ASSERT_TRUE(WaitForProgress(hwnd, part));
        status_while_held = gui::WindowText(GetDlgItem(hwnd, IDC_UPDATE_STATUS));
        if (!shot) {
          gui::PaintNow(hwnd);
          gui::SaveScreenshot(hwnd, gui::ScreenshotFolder() + "update_dialog.bmp");
          shot = true;
        }
        c.stop(hwnd);
      });
    }  // the dialog object is gone; the worker still waits on the server
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(status_while_held, kStatusDownloading);
    ASSERT_TRUE(server_.Release());
    // The worker ends at its next piece and removes its download.
    DWORD start = GetTickCount();
    while (folder.Files().size() != 2 && GetTickCount() - start < kTimeout) Sleep(50);
    EXPECT_EQ(folder.Files(), (std::vector<std::string>{"dbinfo.dat", "vizuz.dat"}));
    EXPECT_EQ(folder.Read("vizuz.dat"), old_db_);
    EXPECT_EQ(folder.Read("dbinfo.dat"), "1200");
    gui::PumpFor(300);  // a late box would show by now
    EXPECT_TRUE(boxes.boxes.empty());
  }
}

// Another process holds vizuz.dat open (reading, without letting it be
// deleted) when the new database is to take its place: the swap fails, the
// old database and version stay, and the dialog reports the error.
TEST_F(UpdateDialogTest, DatabaseHeldOpenByAnotherProcessStaysAsItWas) {
  folder_.Write("dbinfo.dat", "1200");
  ASSERT_TRUE(server_.Put(kVersionPagePath, "1201"));
  Publish(new_db_, 1201);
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
  EXPECT_EQ(folder_.Files(), (std::vector<std::string>{"dbinfo.dat", "vizuz.dat"}));  // the download is gone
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
