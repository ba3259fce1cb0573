// quellix-scan.exe --update against the tests' maker's server, from a
// program folder of the test's own: a release signed by a trusted key
// replaces the database, the next run finds it the newest, a release signed
// by another key is refused and changes nothing.
#include <windows.h>

#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/env.h"
#include "base/text.h"
#include "db/payload_writer.h"
#include "gtest/gtest.h"
#include "tests/gui/app_shell_util.h"
#include "tests/gui/maker_server_process.h"
#include "tests/win/run_captured.h"
#include "update/update_site.h"

namespace {

std::string Read(const std::string& path) {
  std::string s;
  return Env::Default()->ReadFileToString(path, &s) ? s : "<missing>";
}

// A database of one threat that names one file.
std::string DatabaseOf(const std::string& threat_name, const std::string& file_name) {
  Payload payload;
  ThreatRecord t;
  t.name = threat_name;
  payload.threats.push_back(t);
  PayloadItem item;
  item.name_hash = Crc32(UpperCase(file_name));
  item.path = file_name;
  payload.sections[kSectionB].items.push_back(item);
  std::string image, error;
  EXPECT_TRUE(EncodeDatabaseImage(WritePayload(payload), &image, &error)) << error;
  return image;
}

class QuellixScanUpdateTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Ready()) << "the test server did not start";
    old_db_ = Read(copy_.folder() + "vizuz.dat");
    ASSERT_TRUE(Env::Default()->WriteFileAtomically(copy_.folder() + "dbinfo.dat", "1200"));
    ASSERT_TRUE(server_.Put(kVersionPagePath, "1201"));
    const std::string key = server_.MakeKey("maker");
    ASSERT_FALSE(key.empty()) << "the server made no key (openssl)";
    trusted_ = std::make_unique<gui::ScopedUpdateKeys>(std::vector<std::string>{key});
    ASSERT_TRUE(trusted_->ok());
    exe_ = "\"" + copy_.folder() + "quellix-scan.exe\"";
  }

  gui::MakerServerProcess server_;
  std::unique_ptr<gui::ScopedUpdateKeys> trusted_;
  shell_test::ProgramCopy copy_{{"quellix-scan.exe", "compress.dll", "enc_dec.dll", "vizuz.dat"}};
  std::string old_db_, exe_;
};

TEST_F(QuellixScanUpdateTest, SignedReleaseUpdatesThenTheScanUsesIt) {
  const std::string new_db = DatabaseOf("Fresh Threat", "qxprobe.exe");
  ASSERT_TRUE(server_.Put(kDatabaseDownloadPath, new_db));
  ASSERT_TRUE(server_.Sign("maker", 1201));
  std::string out, err;
  EXPECT_EQ(RunCaptured(exe_ + " --update", &out, &err), 0) << err;
  EXPECT_EQ(out, "update: updated\n");
  EXPECT_NE(err.find("quellix-scan: update: downloading"), std::string::npos) << err;
  EXPECT_EQ(Read(copy_.folder() + "vizuz.dat"), new_db);
  EXPECT_EQ(Read(copy_.folder() + "dbinfo.dat"), "1201");

  // Then the newest; and a scan after the update finds what only the new
  // database names.
  const std::string scanned = copy_.folder() + "scanned";
  CreateDirectoryA(scanned.c_str(), nullptr);
  ASSERT_TRUE(Env::Default()->WriteFileAtomically(scanned + "\\qxprobe.exe", "probe"));
  EXPECT_EQ(RunCaptured(exe_ + " --update --folder \"" + scanned + "\"", &out, &err), 1) << err;
  EXPECT_NE(err.find("quellix-scan: update: up-to-date\n"), std::string::npos) << err;
  EXPECT_NE(out.find("Fresh Threat\t" + scanned + "\\qxprobe.exe"), std::string::npos) << out;
  DeleteFileA((scanned + "\\qxprobe.exe").c_str());
  RemoveDirectoryA(scanned.c_str());
}

TEST_F(QuellixScanUpdateTest, ReleaseOfAnotherKeyIsRefusedAndChangesNothing) {
  ASSERT_FALSE(server_.MakeKey("stranger").empty());
  ASSERT_TRUE(server_.Put(kDatabaseDownloadPath, DatabaseOf("Fresh Threat", "qxprobe.exe")));
  ASSERT_TRUE(server_.Sign("stranger", 1201));
  std::string out, err;
  EXPECT_EQ(RunCaptured(exe_ + " --update", &out, &err), 1) << err;
  EXPECT_EQ(out, "update: refused\n");
  EXPECT_NE(err.find("quellix-scan: update: refused: "), std::string::npos) << err;
  // The refusal says which keys are trusted: the missing one shows.
  EXPECT_NE(err.find("Trusted: the maker's built-in key and 1 key from this machine's settings (UpdateKeys).\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(Read(copy_.folder() + "vizuz.dat"), old_db_);
  EXPECT_EQ(Read(copy_.folder() + "dbinfo.dat"), "1200");
  WIN32_FIND_DATAA found;
  HANDLE left = FindFirstFileA((copy_.folder() + "~vizuz*").c_str(), &found);
  EXPECT_EQ(left, INVALID_HANDLE_VALUE) << found.cFileName;
  if (left != INVALID_HANDLE_VALUE) FindClose(left);
}

}  // namespace
