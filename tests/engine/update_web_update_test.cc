// The web update's decisions against an in-memory server (the engine's seam;
// the tests under Wine use WinINet and a real server): version numbers, the
// installed version file, the signed release manifest, and what each run
// leaves on disk and tells the dialog. The keys are made for the run.
#include "update/web_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/env.h"
#include "db/payload_writer.h"
#include "tests/engine/remedy_test_env.h"
#include "update/installed_version.h"
#include "update/release_check.h"
#include "update/release_crypto.h"
#include "update/release_manifest.h"
#include "update/update_keys.h"
#include "update/update_observer.h"
#include "update/update_site.h"
#include "update/version_number.h"
#include "tests/engine/scan_test_util.h"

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
    events.push_back(notice == UpdateNotice::kUpToDate              ? "inform:up to date"
                     : notice == UpdateNotice::kAnotherUpdateRunning ? "inform:another update"
                                                                     : "inform:updated");
  }
  void PostDone(uint32_t a, uint32_t b) override {
    events.push_back("posted:" + std::to_string(a) + "," + std::to_string(b));
  }
  void SendDone(uint32_t a, uint32_t b) override {
    events.push_back("done:" + std::to_string(a) + "," + std::to_string(b));
  }
  bool StopRequested() override {
    if (stop_checks_until_stop >= 0 && stop_checks_until_stop-- == 0) stopped = true;
    if (stop_after_pos != 0 && last_pos >= stop_after_pos) stopped = true;
    return stopped;
  }
  void Refuse(ReleaseVerdict, const std::string& message) override { events.push_back("refuse:" + message); }
  bool BeginReplace() override {
    if (stop_before_replace) return false;
    events.push_back("replacing");
    return true;
  }
  void EndReplace(bool replaced) override { events.push_back(replaced ? "replaced" : "unchanged"); }

  bool stopped = false;
  bool stop_before_replace = false;  // the stop comes once the download is verified
};

// A key pair of the run's own, made once for every test here.
struct TestKeys {
  std::string private_pem, public_pem;
};
const TestKeys& Keys(int which = 0) {
  static TestKeys keys[2];
  TestKeys& k = keys[which];
  if (k.public_pem.empty()) {
    std::string error;
    EXPECT_TRUE(NewPlatformReleaseSigner()->GenerateKey(3072, &k.private_pem, &k.public_pem, &error)) << error;
  }
  return k;
}

std::string Sha256Of(const std::string& bytes) {
  std::unique_ptr<Sha256> sha = NewPlatformReleaseCrypto()->NewSha256();
  std::string digest;
  EXPECT_TRUE(sha->Update(bytes) && sha->Finish(&digest));
  return HexOf(digest);
}

// The manifest for database as version, signed by key.
std::string Manifest(uint32_t version, const std::string& database, int key = 0) {
  const std::string text = ManifestSignedText(version, database.size(), Sha256Of(database));
  std::string signature, error;
  EXPECT_TRUE(NewPlatformReleaseSigner()->Sign(Keys(key).private_pem, text, &signature, &error)) << error;
  return FormatReleaseManifest(text, signature);
}

// Every file of the folder, by name.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The three resources of a release on the site.
void Serve(FakeSite* site, const std::string& page, const std::string& manifest, const std::string& database) {
  site->resources[kVersionPagePath].body = page;
  site->resources[kManifestPath].body = manifest;
  site->resources[kDatabaseDownloadPath].body = database;
}

// A program folder with the old database at version 1200, and a server that
// publishes the new one as 1201 with its signed manifest.
struct Published {
  Published(const std::string& old_db, const std::string& new_db) {
    dir.Write("vizuz.dat", old_db);
    dir.Write("dbinfo.dat", "1200");
    Serve(&site, "1201", Manifest(1201, new_db), new_db);
  }
  // Nothing of the update reached the folder: the old database and
  // version, and no other file.
  void ExpectUnchanged(const std::string& old_db) const {
    EXPECT_EQ(dir.Read("vizuz.dat"), old_db);
    EXPECT_EQ(dir.Read("dbinfo.dat"), "1200");
    EXPECT_EQ(FilesIn(dir.folder()), (std::vector<std::string>{"dbinfo.dat", "vizuz.dat"}));
  }
  ScratchFolder dir;
  FakeSite site;
};

// The update with the run's first key trusted.
struct TrustedUpdate {
  TrustedUpdate(const std::string& folder, UpdateSite* site, UpdateObserver* observer)
      : crypto(NewPlatformReleaseCrypto()),
        update(Env::Default(), folder, site, observer,
               ReleaseTrust{{Keys().public_pem}, crypto.get(), "the test's key"}) {}
  std::unique_ptr<ReleaseCrypto> crypto;
  WebUpdate update;
};


const std::string kConnecting = "status:connecting";
const std::string kRequesting = "status:requesting";
const std::string kDownloading = "status:downloading";
const std::string kUpToDate = "inform:up to date";
const std::string kUpdated = "inform:updated";

using Events = std::vector<std::string>;

// The releases here are signed with keys the run makes. The Win32 build
// only verifies (its signatures come from the maker's tools); the window
// tests check its update under Wine against releases that openssl signed.
class WebUpdateTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!NewPlatformReleaseSigner()) GTEST_SKIP() << "no signer on this platform";
  }
};

TEST_F(WebUpdateTest, VersionDecidesWhetherToDownload) {
  const std::string old_db = DatabaseImage("Old");
  const std::string new_db = DatabaseImage("New");
  const std::string range = "range:" + std::to_string(new_db.size());
  const std::string posted = "posted:" + std::to_string(new_db.size()) + "," + std::to_string(new_db.size());
  const struct Case {
    const char* what;
    uint32_t shipped;    // the version of the database the program shipped with
    const char* dbinfo;  // null: no dbinfo.dat
    const char* page;
    uint32_t signed_version;  // the manifest's
    UpdateOutcome outcome;
    const char* dbinfo_after;  // null: as before
  } cases[] = {
      {"same version", 1000, "1200", "1200", 1200, UpdateOutcome::kUpToDate, nullptr},
      {"older published", 1000, "1200", "1199", 1199, UpdateOutcome::kUpToDate, nullptr},
      {"digits then letters", 1000, "1200", "1201 is out\n<html>", 1201, UpdateOutcome::kUpdated, "1201"},
      {"negative installed", 1000, "-5", "2000000000", 2000000000, UpdateOutcome::kUpToDate, nullptr},
      {"page without digits", 1000, "1200", "<html>1300</html>", 1300, UpdateOutcome::kUpToDate, nullptr},
      {"empty page, no dbinfo", 1, nullptr, "", 1, UpdateOutcome::kUpToDate, nullptr},
      // A fresh install has no dbinfo.dat: the database it shipped with is
      // the installed one, and nothing older replaces it.
      {"fresh install, newer release", 1200, nullptr, "1201", 1201, UpdateOutcome::kUpdated, "1201"},
      {"fresh install, older release", 1200, nullptr, "1199", 1199, UpdateOutcome::kUpToDate, nullptr},
      {"fresh install, the shipped version", 1200, nullptr, "1200", 1200, UpdateOutcome::kUpToDate, nullptr},
      {"dbinfo older than the shipped database", 1200, "1100", "1150", 1150, UpdateOutcome::kUpToDate, nullptr},
      {"dbinfo newer than the shipped database", 1200, "1300", "1250", 1250, UpdateOutcome::kUpToDate, nullptr},
      // Only the first 10 bytes count: 1200000000, not the whole 13 digits.
      {"dbinfo longer than 10 bytes", 1000, "1200000000999", "1300000000", 1300000000, UpdateOutcome::kUpdated,
       "1300000000"},
      {"dbinfo of letters counts as the shipped version", 5, "garbage", "7", 7, UpdateOutcome::kUpdated, "7"},
      // The page only says there may be something newer; the signed version
      // is the one recorded, so a page of -1 cannot freeze later updates.
      {"page of -1", 1000, "1200", "-1", 1201, UpdateOutcome::kUpdated, "1201"},
      {"page above the signed version", 1000, "1200", "99999", 1205, UpdateOutcome::kUpdated, "1205"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    dir.Write("vizuz.dat", old_db);
    if (c.dbinfo) dir.Write("dbinfo.dat", c.dbinfo);
    FakeSite site;
    Serve(&site, c.page, Manifest(c.signed_version, new_db), new_db);
    Recorder observer;
    TrustedUpdate t(dir.folder(), &site, &observer);
    t.update.set_shipped_version(c.shipped);
    EXPECT_EQ(t.update.Run(), c.outcome);
    const std::string dbinfo_before = c.dbinfo ? c.dbinfo : "<missing>";
    EXPECT_EQ(dir.Read("dbinfo.dat"), c.dbinfo_after ? c.dbinfo_after : dbinfo_before);
    if (c.outcome == UpdateOutcome::kUpToDate) {
      EXPECT_EQ(observer.events, (Events{kConnecting, kRequesting, kUpToDate, "done:1,1"}));
      EXPECT_EQ(site.requests, std::vector<std::string>{kVersionPagePath});  // nothing downloaded
      EXPECT_EQ(dir.Read("vizuz.dat"), old_db);
    } else {
      EXPECT_EQ(observer.events, (Events{kConnecting, kRequesting, kDownloading, range, "replacing", "replaced",
                                         kUpdated, posted, "done:1,1"}));
      EXPECT_EQ(site.requests, (std::vector<std::string>{kVersionPagePath, kManifestPath, kDatabaseDownloadPath}));
      EXPECT_EQ(observer.last_pos, new_db.size());
      EXPECT_EQ(dir.Read("vizuz.dat"), new_db);
    }
    // Nothing of the download is left beside the database.
    std::vector<std::string> files = {"vizuz.dat"};
    if (c.dbinfo || c.dbinfo_after) files.insert(files.begin(), "dbinfo.dat");
    EXPECT_EQ(FilesIn(dir.folder()), files);
  }
}

// A fresh install (no dbinfo.dat) whose server announces something newer but
// offers an older signed release: refused as a rollback, nothing fetched.
TEST_F(WebUpdateTest, FreshInstallRefusesAnOlderSignedRelease) {
  const std::string old_db = DatabaseImage("Old");
  const std::string new_db = DatabaseImage("New");
  ScratchFolder dir;
  dir.Write("vizuz.dat", old_db);
  FakeSite site;
  Serve(&site, "1300", Manifest(1199, new_db), new_db);
  Recorder observer;
  TrustedUpdate t(dir.folder(), &site, &observer);
  t.update.set_shipped_version(1200);
  EXPECT_EQ(t.update.Run(), UpdateOutcome::kRefused);
  EXPECT_EQ(observer.events[observer.events.size() - 2],
            "refuse:" + std::string(ReleaseRefusalText(ReleaseVerdict::kNotNewer)));
  EXPECT_EQ(std::count(site.requests.begin(), site.requests.end(), kDatabaseDownloadPath), 0);
  EXPECT_EQ(dir.Read("vizuz.dat"), old_db);
  EXPECT_EQ(FilesIn(dir.folder()), std::vector<std::string>{"vizuz.dat"});
}

// Every release that does not verify is refused before anything on disk
// changes, with a message of its own and no success.
TEST_F(WebUpdateTest, ReleasesThatDoNotVerifyAreRefused) {
  const std::string old_db = DatabaseImage("Old");
  const std::string new_db = DatabaseImage("New");
  // A database built to parse but to name other items: same size, other bytes.
  std::string hostile = DatabaseImage("Evil");
  ASSERT_EQ(hostile.size(), new_db.size());
  std::string longer = new_db + std::string(100, 'x');
  const std::string good_manifest = Manifest(1201, new_db);
  std::string tampered = good_manifest;
  tampered.replace(tampered.find("version 1201"), 12, "version 1301");
  std::string bad_signature = good_manifest;
  bad_signature[bad_signature.size() - 10] = bad_signature[bad_signature.size() - 10] == 'A' ? 'B' : 'A';
  const struct Case {
    const char* what;
    std::function<void(FakeSite&)> spoil;
    ReleaseVerdict verdict;
    bool downloaded;  // whether the database was requested
  } cases[] = {
      {"unsigned: no manifest", [](FakeSite& s) { s.resources.erase(kManifestPath); }, ReleaseVerdict::kMissing,
       false},
      {"manifest of HTML", [](FakeSite& s) { s.resources[kManifestPath].body = "<html>404</html>"; },
       ReleaseVerdict::kMalformed, false},
      {"manifest without its signature",
       [&](FakeSite& s) { s.resources[kManifestPath].body = ManifestSignedText(1201, new_db.size(), Sha256Of(new_db)); },
       ReleaseVerdict::kMalformed, false},
      {"wrongly signed: another key", [&](FakeSite& s) { s.resources[kManifestPath].body = Manifest(1201, new_db, 1); },
       ReleaseVerdict::kUntrusted, false},
      {"signature altered", [&](FakeSite& s) { s.resources[kManifestPath].body = bad_signature; },
       ReleaseVerdict::kUntrusted, false},
      {"signed text altered", [&](FakeSite& s) { s.resources[kManifestPath].body = tampered; },
       ReleaseVerdict::kUntrusted, false},
      {"rolled back: an old release", [&](FakeSite& s) { s.resources[kManifestPath].body = Manifest(1199, new_db); },
       ReleaseVerdict::kNotNewer, false},
      {"the installed version again", [&](FakeSite& s) { s.resources[kManifestPath].body = Manifest(1200, new_db); },
       ReleaseVerdict::kNotNewer, false},
      {"truncated", [&](FakeSite& s) { s.resources[kDatabaseDownloadPath].body = new_db.substr(0, new_db.size() - 1); },
       ReleaseVerdict::kSizeMismatch, true},
      {"resized", [&](FakeSite& s) { s.resources[kDatabaseDownloadPath].body = longer; },
       ReleaseVerdict::kSizeMismatch, true},
      {"hostile: parses, other hash", [&](FakeSite& s) { s.resources[kDatabaseDownloadPath].body = hostile; },
       ReleaseVerdict::kHashMismatch, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Published r(old_db, new_db);
    ScratchFolder& dir = r.dir;
    FakeSite& site = r.site;
    r.site.resources[kManifestPath].body = good_manifest;
    c.spoil(site);
    Recorder observer;
    TrustedUpdate t(dir.folder(), &site, &observer);
    EXPECT_EQ(t.update.Run(), UpdateOutcome::kRefused);
    ASSERT_GE(observer.events.size(), 2u);
    EXPECT_EQ(observer.events[observer.events.size() - 2],
              "refuse:" + ReleaseRefusalMessage(c.verdict, ReleaseTrust{{}, nullptr, "the test's key"}));
    EXPECT_EQ(observer.events.back(), "done:1,1");
    for (const std::string& e : observer.events) {
      EXPECT_EQ(e.rfind("inform:", 0), std::string::npos) << e;
      EXPECT_NE(e, "replacing");
    }
    EXPECT_EQ(std::count(site.requests.begin(), site.requests.end(), kDatabaseDownloadPath), c.downloaded ? 1 : 0);
    r.ExpectUnchanged(old_db);
  }
}

// No SHA-256 on the system: the update says it cannot verify, and nothing
// is downloaded or changed.
TEST_F(WebUpdateTest, WithoutSha256TheUpdateCannotVerify) {
  class NoSha256 : public ReleaseCrypto {
   public:
    std::unique_ptr<Sha256> NewSha256() override { return nullptr; }
    SignatureCheck Verify(const std::string&, std::string_view, std::string_view) override {
      return SignatureCheck::kUnavailable;
    }
  } crypto;
  const std::string old_db = DatabaseImage("Old");
  const std::string new_db = DatabaseImage("New");
  Published r(old_db, new_db);
  ScratchFolder& dir = r.dir;
  FakeSite& site = r.site;
  Recorder observer;
  WebUpdate update(Env::Default(), dir.folder(), &site, &observer, ReleaseTrust{{Keys().public_pem}, &crypto});
  EXPECT_EQ(update.Run(), UpdateOutcome::kRefused);
  EXPECT_EQ(observer.events[observer.events.size() - 2],
            std::string("refuse:") + ReleaseRefusalText(ReleaseVerdict::kCannotVerify));
  EXPECT_EQ(std::count(site.requests.begin(), site.requests.end(), kDatabaseDownloadPath), 0);
  EXPECT_EQ(dir.Read("vizuz.dat"), old_db);
  EXPECT_EQ(dir.Read("dbinfo.dat"), "1200");
}

TEST_F(WebUpdateTest, FailuresKeepTheOldDatabaseAndVersion) {
  const std::string old_db = DatabaseImage("Old");
  const std::string new_db = DatabaseImage("New");
  std::string damaged = new_db;
  damaged[damaged.size() / 2] ^= 0x5A;
  const std::string html = "<html>Not found</html>";
  const struct Case {
    const char* what;
    std::function<void(FakeSite&)> spoil;
  } cases[] = {
      {"no session", [](FakeSite& s) { s.session = false; }},
      {"version page missing", [](FakeSite& s) { s.resources.erase(kVersionPagePath); }},
      {"version read fails", [](FakeSite& s) { s.resources[kVersionPagePath].read_fails = true; }},
      {"manifest read fails", [](FakeSite& s) { s.resources[kManifestPath].read_fails = true; }},
      {"database missing", [](FakeSite& s) { s.resources.erase(kDatabaseDownloadPath); }},
      {"no announced size", [](FakeSite& s) { s.resources[kDatabaseDownloadPath].announce = false; }},
      {"transfer drops", [&](FakeSite& s) { s.resources[kDatabaseDownloadPath].cut = new_db.size() / 2; }},
      {"transfer fails", [](FakeSite& s) { s.resources[kDatabaseDownloadPath].read_fails = true; }},
      // Signed as it is: the signature is good, but it loads as no database.
      {"signed, not a database",
       [&](FakeSite& s) {
         s.resources[kDatabaseDownloadPath].body = html;
         s.resources[kManifestPath].body = Manifest(1201, html);
       }},
      {"signed, damaged database",
       [&](FakeSite& s) {
         s.resources[kDatabaseDownloadPath].body = damaged;
         s.resources[kManifestPath].body = Manifest(1201, damaged);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Published r(old_db, new_db);
    ScratchFolder& dir = r.dir;
    FakeSite& site = r.site;
    c.spoil(site);
    Recorder observer;
    TrustedUpdate t(dir.folder(), &site, &observer);
    EXPECT_EQ(t.update.Run(), UpdateOutcome::kFailed);
    ASSERT_FALSE(observer.events.empty());
    EXPECT_EQ(observer.events.back(), "done:1,2");
    for (const std::string& e : observer.events) EXPECT_EQ(e.rfind("inform:", 0), std::string::npos) << e;
    r.ExpectUnchanged(old_db);
  }
}

// A server that sends more than it announced, or announces more than a
// database may be, is a failed download.
TEST_F(WebUpdateTest, DownloadIsCappedAtTheAnnouncedAndTheLargestSize) {
  class LongSite : public UpdateSite {
   public:
    explicit LongSite(uint32_t announced, size_t sent, std::string manifest)
        : announced_(announced), sent_(sent), manifest_(std::move(manifest)) {}
    size_t read = 0;
    bool OpenSession() override { return true; }
    std::unique_ptr<SiteResource> Open(std::string_view path) override {
      if (path == kVersionPagePath) return std::make_unique<Body>(this, "1201", 4);
      if (path == kManifestPath) return std::make_unique<Body>(this, manifest_, manifest_.size());
      return std::make_unique<Body>(this, "", sent_, announced_);
    }

   private:
    class Body : public SiteResource {
     public:
      Body(LongSite* site, std::string text, size_t sent, uint32_t announced = 0)
          : site_(site), text_(std::move(text)), left_(sent), announced_(announced ? announced : sent) {}
      bool Read(char* buf, size_t n, size_t* got) override {
        *got = std::min(n, left_);
        for (size_t i = 0; i < *got; ++i) buf[i] = i < text_.size() ? text_[text_.size() - left_ + i] : 'x';
        left_ -= *got;
        site_->read += *got;
        return true;
      }
      bool AnnouncedSize(uint32_t* size) override {
        *size = announced_;
        return true;
      }

     private:
      LongSite* site_;
      std::string text_;
      size_t left_;
      uint32_t announced_;
    };
    uint32_t announced_;
    size_t sent_;
    std::string manifest_;
  };
  const std::string old_db = DatabaseImage("Old");
  const std::string signed_200 = Manifest(1201, std::string(200, 'x'));
  const struct Case {
    const char* what;
    uint32_t announced;
    size_t sent;
    UpdateOutcome outcome;
  } cases[] = {
      {"more sent than announced", 200, 100000, UpdateOutcome::kFailed},
      {"more announced than a database may be", static_cast<uint32_t>(kMaxDatabaseSize) + 1, 1,
       UpdateOutcome::kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    dir.Write("vizuz.dat", old_db);
    LongSite site(c.announced, c.sent, signed_200);
    Recorder observer;
    TrustedUpdate t(dir.folder(), &site, &observer);
    EXPECT_EQ(t.update.Run(), c.outcome);
    EXPECT_LT(site.read, size_t{20000});  // the rest is never read
    EXPECT_EQ(dir.Read("vizuz.dat"), old_db);
    EXPECT_EQ(FilesIn(dir.folder()), std::vector<std::string>{"vizuz.dat"});
  }
}

TEST_F(WebUpdateTest, StopUndoesTheDownloadAndSaysNothing) {
  const std::string old_db = DatabaseImage("Old");
  std::string big = DatabaseImage("New");
  big.append(5 * 4096, 'x');  // several pieces; trailing bytes still load
  const struct Case {
    const char* what;
    int stop_at_check;  // which of the stop checks answers yes (-1: none)
    bool before_replace;  // the stop comes when the download is verified
  } cases[] = {
      {"after the version request", 0, false},
      {"after the version is read", 1, false},
      {"after the manifest", 2, false},
      {"during the download", 4, false},
      {"once the download is verified", -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Published r(old_db, big);
    ScratchFolder& dir = r.dir;
    FakeSite& site = r.site;
    Recorder observer;
    observer.stop_checks_until_stop = c.stop_at_check;
    observer.stop_before_replace = c.before_replace;
    TrustedUpdate t(dir.folder(), &site, &observer);
    EXPECT_EQ(t.update.Run(), UpdateOutcome::kStopped);
    for (const std::string& e : observer.events) {
      EXPECT_EQ(e.rfind("done:", 0), std::string::npos) << e;
      EXPECT_EQ(e.rfind("inform:", 0), std::string::npos) << e;
      EXPECT_EQ(e.rfind("refuse:", 0), std::string::npos) << e;
    }
    r.ExpectUnchanged(old_db);
  }
}

// What stands as vizuz.dat after the rename is checked again: when it is not
// what was verified (another writer got between), the old database comes
// back and the version stays.
TEST_F(WebUpdateTest, ReplacementThatIsNotTheVerifiedFilePutsTheOldBack) {
  class SwappingEnv : public scantest::ForwardingEnv {
   public:
    std::unique_ptr<WritableFile> NewWritableFile(const std::string& path) override {
      return target()->NewWritableFile(path);
    }
    bool RenameReplacing(const std::string& from, const std::string& to) override {
      if (!target()->RenameReplacing(from, to)) return false;
      if (to.size() >= 9 && to.compare(to.size() - 9, 9, "vizuz.dat") == 0 && from.find(".old") == std::string::npos)
        target()->WriteFileAtomically(to, "something else");
      return true;
    }
  } env;
  const std::string old_db = DatabaseImage("Old");
  const std::string new_db = DatabaseImage("New");
  Published r(old_db, new_db);
  ScratchFolder& dir = r.dir;
  FakeSite& site = r.site;
  Recorder observer;
  std::unique_ptr<ReleaseCrypto> crypto = NewPlatformReleaseCrypto();
  WebUpdate update(&env, dir.folder(), &site, &observer, ReleaseTrust{{Keys().public_pem}, crypto.get()});
  EXPECT_EQ(update.Run(), UpdateOutcome::kFailed);
  EXPECT_NE(std::find(observer.events.begin(), observer.events.end(), "unchanged"), observer.events.end());
  r.ExpectUnchanged(old_db);
}

TEST_F(WebUpdateTest, DownloadFileThatCannotBeMadeEndsAsDoneWithNothingChanged) {
  ScratchFolder dir;
  const std::string old_db = DatabaseImage("Old");
  const std::string new_db = DatabaseImage("New");
  dir.Write("vizuz.dat", old_db);
  dir.MakeFolder("~vizuz.dat");  // a folder in the way
  FakeSite site;
  Serve(&site, "1201", Manifest(1201, new_db), new_db);
  Recorder observer;
  TrustedUpdate t(dir.folder(), &site, &observer);
  EXPECT_EQ(t.update.Run(), UpdateOutcome::kNoDownloadFile);
  EXPECT_EQ(observer.events.back(), "done:1,1");
  EXPECT_EQ(dir.Read("vizuz.dat"), old_db);
  EXPECT_EQ(dir.Read("dbinfo.dat"), "<missing>");
}

// Every file of the update goes through the Env it is given, the check that
// the download loads as a database included: here no byte touches the disk.
TEST_F(WebUpdateTest, EveryFileGoesThroughTheEnv) {
  remedytest::MemoryEnv env;
  const std::string folder = env.ProgramFolder();
  env.AddFolder(folder);
  env.AddFile(folder + "vizuz.dat", DatabaseImage("Old"));
  env.AddFile(folder + "dbinfo.dat", "1200");
  const std::string new_db = DatabaseImage("New");
  FakeSite site;
  Serve(&site, "1201", Manifest(1201, new_db), new_db);
  Recorder observer;
  std::unique_ptr<ReleaseCrypto> crypto = NewPlatformReleaseCrypto();
  WebUpdate update(&env, folder, &site, &observer, ReleaseTrust{{Keys().public_pem}, crypto.get()});
  EXPECT_EQ(update.Run(), UpdateOutcome::kUpdated);
  EXPECT_EQ(env.Data(folder + "vizuz.dat"), new_db);
  EXPECT_EQ(env.Data(folder + "dbinfo.dat"), "1201");
  // Only the database and its version are left: no download file.
  EXPECT_EQ(env.FilesIn(folder), (std::vector<std::string>{folder + "dbinfo.dat", folder + "vizuz.dat"}));
}

TEST(InstalledVersionTest, TheLargerOfShippedAndRecorded) {
  ScratchFolder dir;
  EXPECT_EQ(InstalledVersion(Env::Default(), dir.folder(), 1200), 1200u);  // fresh install
  const struct {
    const char* dbinfo;
    uint32_t installed;
  } cases[] = {{"1100", 1200}, {"1200", 1200}, {"1300", 1300}, {"garbage", 1200}, {"-1", 0xFFFFFFFFu}};
  for (const auto& c : cases) {
    dir.Write("dbinfo.dat", c.dbinfo);
    EXPECT_EQ(InstalledVersion(Env::Default(), dir.folder(), 1200), c.installed) << c.dbinfo;
  }
  // The build's own setting is a version a manifest can carry.
  EXPECT_GE(ShippedDatabaseVersion(), 1u);
  EXPECT_LE(ShippedDatabaseVersion(), kMaxManifestVersion);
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
