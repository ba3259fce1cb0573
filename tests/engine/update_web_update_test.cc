// The web update's decisions against an in-memory server (the engine's seam;
// the tests under Wine use WinINet and a real server): version numbers, the
// installed version file, and what each run leaves on disk and tells the
// dialog.
#include "update/web_update.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/env.h"
#include "db/payload_writer.h"
#include "update/installed_version.h"
#include "update/update_observer.h"
#include "update/update_site.h"
#include "update/version_number.h"

namespace {

TEST(VersionNumberTest, LeadingDigitsAsTheCLibraryReadsThem) {
  const struct {
    const char* text;
    uint32_t value;
  } cases[] = {
      {"1200", 1200},
      {"1201abc", 1201},
      {"  \t\n42 and more", 42},
      {"+7", 7},
      {"-1", 0xFFFFFFFFu},
      {"-5x", 0xFFFFFFFBu},
      {"", 0},
      {"abc", 0},
      {"<html>1300", 0},
      {"- 5", 0},
      {"2147483647", 2147483647u},
      {"2147483648", 2147483647u},  // past the int range: stops at its end
      {"99999999999999999999", 2147483647u},
      {"-2147483648", 0x80000000u},
      {"-99999999999", 0x80000000u},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseVersionNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(VersionNumberTest, ComparedUnsignedAndWrittenSigned) {
  EXPECT_TRUE(IsNewerVersion(1201, 1200));
  EXPECT_FALSE(IsNewerVersion(1200, 1200));
  EXPECT_FALSE(IsNewerVersion(0, 1200));
  // A negative installed number is a very large one: nothing is newer.
  EXPECT_FALSE(IsNewerVersion(2147483647u, ParseVersionNumber("-3")));
  EXPECT_EQ(FormatVersionNumber(1201), "1201");
  EXPECT_EQ(FormatVersionNumber(0xFFFFFFFFu), "-1");
  EXPECT_EQ(FormatVersionNumber(0), "0");
}

// A program folder of its own under the temporary folder.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device rd;
    path_ = testing::TempDir() + "qx_update_" + std::to_string(rd());
    std::filesystem::create_directory(path_);
    folder_ = path_ + testing::TempDir().back();
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& folder() const { return folder_; }
  std::string Read(const std::string& name) const {
    std::string s;
    if (!Env::Default()->ReadFileToString(folder_ + name, &s)) return "<missing>";
    return s;
  }
  void Write(const std::string& name, const std::string& data) const {
    ASSERT_TRUE(Env::Default()->WriteFileAtomically(folder_ + name, data));
  }
  void MakeFolder(const std::string& name) const { std::filesystem::create_directory(folder_ + name); }

 private:
  std::string path_, folder_;
};

std::string DatabaseImage(const std::string& threat_name) {
  Payload payload;
  ThreatRecord t;
  t.name = threat_name;
  t.level = 2;
  payload.threats.push_back(t);
  PayloadItem item;
  item.path = "%WinDir%\\" + threat_name + ".exe";
  payload.sections[kSectionB].items.push_back(item);
  std::string image, error;
  EXPECT_TRUE(EncodeDatabaseImage(WritePayload(payload), &image, &error)) << error;
  return image;
}

// The server's resources by path, and how each answers.
struct FakeResource {
  std::string body;
  bool announce = true;      // announce a size
  size_t cut = std::string::npos;  // bytes sent before the transfer drops
  bool read_fails = false;
};

class FakeSite : public UpdateSite {
 public:
  bool session = true;
  std::map<std::string, FakeResource> resources;
  std::vector<std::string> requests;

  bool OpenSession() override { return session; }
  std::unique_ptr<SiteResource> Open(std::string_view path) override {
    requests.emplace_back(path);
    auto it = resources.find(std::string(path));
    if (it == resources.end()) return nullptr;
    return std::make_unique<Reader>(it->second);
  }

 private:
  class Reader : public SiteResource {
   public:
    explicit Reader(const FakeResource& r) : r_(r) {}
    bool Read(char* buf, size_t n, size_t* got) override {
      *got = 0;
      if (r_.read_fails) return false;
      size_t end = std::min(r_.body.size(), r_.cut);
      if (at_ >= end) return r_.cut == std::string::npos;  // a drop fails the read
      *got = std::min(n, end - at_);
      r_.body.copy(buf, *got, at_);
      at_ += *got;
      return true;
    }
    bool AnnouncedSize(uint32_t* size) override {
      *size = static_cast<uint32_t>(r_.body.size());
      return r_.announce;
    }

   private:
    FakeResource r_;
    size_t at_ = 0;
  };
};

// Records everything as one event list: "status:connecting", "inform:updated",
// "range:N", "done:a,b" (sent), "posted:a,b".
class Recorder : public UpdateObserver {
 public:
  std::vector<std::string> events;
  uint32_t last_pos = 0;
  uint32_t stop_after_pos = 0;  // asks to stop once this many bytes are in (0: never)
  int stop_checks_until_stop = -1;  // asks to stop at this check (-1: never)

  void ShowStatus(UpdateStatus status) override {
    events.push_back(status == UpdateStatus::kConnecting   ? "status:connecting"
                     : status == UpdateStatus::kRequesting ? "status:requesting"
                                                           : "status:downloading");
  }
  void SetProgressRange(uint32_t size) override { events.push_back("range:" + std::to_string(size)); }
  void SetProgressPos(uint32_t pos) override { last_pos = pos; }
  void Inform(UpdateNotice notice) override {
    events.push_back(notice == UpdateNotice::kUpToDate ? "inform:up to date" : "inform:updated");
  }
  void PostDone(uint32_t a, uint32_t b) override {
    events.push_back("posted:" + std::to_string(a) + "," + std::to_string(b));
  }
  void SendDone(uint32_t a, uint32_t b) override {
    events.push_back("done:" + std::to_string(a) + "," + std::to_string(b));
  }
  bool StopRequested() override {
    if (stop_checks_until_stop >= 0 && stop_checks_until_stop-- == 0) return true;
    return stop_after_pos != 0 && last_pos >= stop_after_pos;
  }
};

const std::string kConnecting = "status:connecting";
const std::string kRequesting = "status:requesting";
const std::string kDownloading = "status:downloading";
const std::string kUpToDate = "inform:up to date";
const std::string kUpdated = "inform:updated";

using Events = std::vector<std::string>;

TEST(WebUpdateTest, VersionDecidesWhetherToDownload) {
  const std::string old_db = DatabaseImage("Old");
  const std::string new_db = DatabaseImage("New");
  const std::string range = "range:" + std::to_string(new_db.size());
  const std::string posted = "posted:" + std::to_string(new_db.size()) + "," + std::to_string(new_db.size());
  const struct Case {
    const char* what;
    const char* dbinfo;  // null: no dbinfo.dat
    const char* page;
    UpdateOutcome outcome;
    const char* dbinfo_after;  // null: as before
  } cases[] = {
      {"same version", "1200", "1200", UpdateOutcome::kUpToDate, nullptr},
      {"older published", "1200", "1199", UpdateOutcome::kUpToDate, nullptr},
      {"digits then letters", "1200", "1201 is out\n<html>", UpdateOutcome::kUpdated, "1201"},
      {"negative installed", "-5", "2000000000", UpdateOutcome::kUpToDate, nullptr},
      {"page without digits", "1200", "<html>1300</html>", UpdateOutcome::kUpToDate, nullptr},
      {"empty page, no dbinfo", nullptr, "", UpdateOutcome::kUpToDate, nullptr},
      {"no dbinfo counts as 0", nullptr, "1", UpdateOutcome::kUpdated, "1"},
      // Only the first 10 bytes count: 1200000000, not the whole 13 digits.
      {"dbinfo longer than 10 bytes", "1200000000999", "1300000000", UpdateOutcome::kUpdated, "1300000000"},
      {"dbinfo of letters counts as 0", "garbage", "7", UpdateOutcome::kUpdated, "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    dir.Write("vizuz.dat", old_db);
    if (c.dbinfo) dir.Write("dbinfo.dat", c.dbinfo);
    FakeSite site;
    site.resources[kVersionPagePath].body = c.page;
    site.resources[kDatabaseDownloadPath].body = new_db;
    Recorder observer;
    WebUpdate update(Env::Default(), dir.folder(), &site, &observer);
    EXPECT_EQ(update.Run(), c.outcome);
    const std::string dbinfo_before = c.dbinfo ? c.dbinfo : "<missing>";
    EXPECT_EQ(dir.Read("dbinfo.dat"), c.dbinfo_after ? c.dbinfo_after : dbinfo_before);
    if (c.outcome == UpdateOutcome::kUpToDate) {
      EXPECT_EQ(observer.events, (Events{kConnecting, kRequesting, kUpToDate, "done:1,1"}));
      EXPECT_EQ(site.requests, std::vector<std::string>{kVersionPagePath});  // nothing downloaded
      EXPECT_EQ(dir.Read("vizuz.dat"), old_db);
      EXPECT_EQ(dir.Read("~vizuz.dat"), "<missing>");
    } else {
      EXPECT_EQ(observer.events,
                (Events{kConnecting, kRequesting, kDownloading, range, kUpdated, posted, "done:1,1"}));
      EXPECT_EQ(observer.last_pos, new_db.size());
      EXPECT_EQ(dir.Read("vizuz.dat"), new_db);
      EXPECT_EQ(dir.Read("~vizuz.dat"), "<missing>");  // renamed into place
    }
  }
}

TEST(WebUpdateTest, FailuresKeepTheOldDatabaseAndVersion) {
  const std::string old_db = DatabaseImage("Old");
  const std::string new_db = DatabaseImage("New");
  std::string damaged = new_db;
  damaged[damaged.size() / 2] ^= 0x5A;
  const struct Case {
    const char* what;
    std::function<void(FakeSite&)> spoil;
    bool downloaded;  // whether ~vizuz.dat was written
  } cases[] = {
      {"no session", [](FakeSite& s) { s.session = false; }, false},
      {"version page missing", [](FakeSite& s) { s.resources.erase(kVersionPagePath); }, false},
      {"version read fails", [](FakeSite& s) { s.resources[kVersionPagePath].read_fails = true; }, false},
      {"database missing", [](FakeSite& s) { s.resources.erase(kDatabaseDownloadPath); }, false},
      {"no announced size", [](FakeSite& s) { s.resources[kDatabaseDownloadPath].announce = false; }, false},
      {"transfer drops", [&](FakeSite& s) { s.resources[kDatabaseDownloadPath].cut = new_db.size() / 2; }, true},
      {"transfer fails", [](FakeSite& s) { s.resources[kDatabaseDownloadPath].read_fails = true; }, true},
      {"not a database", [](FakeSite& s) { s.resources[kDatabaseDownloadPath].body = "<html>Not found</html>"; },
       true},
      {"damaged database", [&](FakeSite& s) { s.resources[kDatabaseDownloadPath].body = damaged; }, true},
      {"empty download", [](FakeSite& s) { s.resources[kDatabaseDownloadPath].body.clear(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    dir.Write("vizuz.dat", old_db);
    dir.Write("dbinfo.dat", "1200");
    FakeSite site;
    site.resources[kVersionPagePath].body = "1201";
    site.resources[kDatabaseDownloadPath].body = new_db;
    c.spoil(site);
    Recorder observer;
    WebUpdate update(Env::Default(), dir.folder(), &site, &observer);
    EXPECT_EQ(update.Run(), UpdateOutcome::kFailed);
    ASSERT_FALSE(observer.events.empty());
    EXPECT_EQ(observer.events.back(), "done:1,2");
    for (const std::string& e : observer.events) EXPECT_EQ(e.rfind("inform:", 0), std::string::npos) << e;
    EXPECT_EQ(dir.Read("vizuz.dat"), old_db);
    EXPECT_EQ(dir.Read("dbinfo.dat"), "1200");
    EXPECT_EQ(dir.Read("~vizuz.dat") != "<missing>", c.downloaded);
  }
}

TEST(WebUpdateTest, StopLeavesEverythingAndSaysNothing) {
  const std::string old_db = DatabaseImage("Old");
  std::string big = DatabaseImage("New");
  big.append(5 * 4096, 'x');  // several pieces; the check never runs
  const struct Case {
    const char* what;
    int stop_at_check;  // which of the stop checks answers yes
    bool partial;       // whether part of the download is on disk
  } cases[] = {
      {"after the version request", 0, false},
      {"after the version is read", 1, false},
      {"during the download", 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    dir.Write("vizuz.dat", old_db);
    dir.Write("dbinfo.dat", "1200");
    FakeSite site;
    site.resources[kVersionPagePath].body = "1201";
    site.resources[kDatabaseDownloadPath].body = big;
    Recorder observer;
    observer.stop_checks_until_stop = c.stop_at_check;
    WebUpdate update(Env::Default(), dir.folder(), &site, &observer);
    EXPECT_EQ(update.Run(), UpdateOutcome::kStopped);
    for (const std::string& e : observer.events) {
      EXPECT_EQ(e.rfind("done:", 0), std::string::npos) << e;
      EXPECT_EQ(e.rfind("inform:", 0), std::string::npos) << e;
    }
    EXPECT_EQ(dir.Read("vizuz.dat"), old_db);
    EXPECT_EQ(dir.Read("dbinfo.dat"), "1200");
    EXPECT_EQ(dir.Read("~vizuz.dat"), c.partial ? big.substr(0, 2 * 4096) : "<missing>");
  }
}

TEST(WebUpdateTest, DownloadFileThatCannotBeMadeEndsAsDoneWithNothingChanged) {
  ScratchFolder dir;
  const std::string old_db = DatabaseImage("Old");
  dir.Write("vizuz.dat", old_db);
  dir.MakeFolder("~vizuz.dat");  // a folder in the way
  FakeSite site;
  site.resources[kVersionPagePath].body = "5";
  site.resources[kDatabaseDownloadPath].body = DatabaseImage("New");
  Recorder observer;
  WebUpdate update(Env::Default(), dir.folder(), &site, &observer);
  EXPECT_EQ(update.Run(), UpdateOutcome::kNoDownloadFile);
  EXPECT_EQ(observer.events.back(), "done:1,1");
  EXPECT_EQ(dir.Read("vizuz.dat"), old_db);
  EXPECT_EQ(dir.Read("dbinfo.dat"), "<missing>");
}

TEST(InstalledVersionTest, WrittenWholeAsSignedDecimal) {
  ScratchFolder dir;
  EXPECT_EQ(ReadInstalledVersion(Env::Default(), dir.folder()), 0u);
  for (uint32_t v : {1201u, 0xFFFFFFFFu, 7u}) {
    ASSERT_TRUE(WriteInstalledVersion(Env::Default(), dir.folder(), v));
    EXPECT_EQ(dir.Read("dbinfo.dat"), FormatVersionNumber(v));
    EXPECT_EQ(ReadInstalledVersion(Env::Default(), dir.folder()), v);
  }
  // No temporary file is left beside it.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.folder())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

}  // namespace
