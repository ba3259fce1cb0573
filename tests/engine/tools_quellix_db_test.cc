#include "tools/quellix_db/quellix_db.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/env.h"
#include "base/json.h"
#include "base/text.h"
#include "db/codec_keys.h"
#include "db/codec_stream.h"
#include "db/payload_reader.h"
#include "db/payload_writer.h"
#include "update/release_crypto.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

class QuellixDbTest : public testing::Test {
 protected:
  ~QuellixDbTest() override {
    for (const std::string& f : files_) Env::Default()->RemoveFile(f);
  }

  std::string TempPath(const std::string& suffix) {
    std::random_device rd;
    files_.push_back(testing::TempDir() + "qx_db_" + std::to_string(rd()) + suffix);
    return files_.back();
  }
  std::string WriteTemp(const std::string& suffix, const std::string& content) {
    std::string path = TempPath(suffix);
    EXPECT_TRUE(Env::Default()->WriteFileAtomically(path, content));
    return path;
  }
  std::string Read(const std::string& path) {
    std::string s;
    Env::Default()->ReadFileToString(path, &s);
    return s;
  }

  int Run(std::vector<std::string> args) {
    out_.clear();
    err_.clear();
    return RunQuellixDb(args, &out_, &err_);
  }

  // Builds the source and dumps the result; returns the dump parsed.
  JsonValue BuildAndDump(const std::string& source_text, const char* build = "build",
                         const char* dump = "dump") {
    std::string source = WriteTemp(".json", source_text);
    std::string dat = TempPath(".dat");
    EXPECT_EQ(Run({build, source, dat}), kExitOk) << err_;
    EXPECT_EQ(err_, "");
    EXPECT_EQ(Run({dump, dat}), kExitOk) << err_;
    JsonValue v;
    std::string error;
    EXPECT_TRUE(ParseJson(out_, &v, &error)) << error;
    return v;
  }

  static JsonValue Parse(const std::string& text) {
    JsonValue v;
    std::string error;
    EXPECT_TRUE(ParseJson(text, &v, &error)) << error;
    return v;
  }

  // A refusal: exit 1 and one line on the error stream that holds `reason`.
  void ExpectRefused(int rc, const std::string& reason) {
    EXPECT_EQ(rc, kExitRefused);
    EXPECT_EQ(err_.rfind("quellix-db: ", 0), 0u) << err_;
    EXPECT_NE(err_.find(reason), std::string::npos) << err_;
    EXPECT_EQ(err_.find('\n'), err_.size() - 1) << err_;
    EXPECT_EQ(out_, "");
  }

  std::string out_, err_;
  std::vector<std::string> files_;
};

// Every field present, as dump writes them; non-ASCII texts, an empty
// section, a trailer and a hash that is not the CRC of the path.
constexpr char kFullSource[] = R"({
  "threats": [
    {"name": "Caf\u00e9 Bar \u20ac\u2122", "description": "Line one\nline \"two\"\ttab", "url": "http://example.com/caf\u00e9",
     "text4": "four", "text5": "", "level": 2, "confirm": 1},
    {"name": "Second", "description": "", "url": "", "text4": "", "text5": "five", "level": -7, "confirm": 0}
  ],
  "sections": {
    "cookies": {"checksums": [], "items": [{"path": "demo-tracker", "threat": 1, "checksum": "", "hash": 3925459911}]},
    "folders": {"checksums": [], "items": [{"path": "%ProgramFilesDir%\\Caf\u00e9", "threat": 0, "checksum": "", "hash": 12345}]},
    "files": {"checksums": [{"md5": "0123456789abcdef0123456789abcdef", "threat": 1}],
              "items": [{"path": "%WinDir%\\system32\\x.dll", "threat": 0, "checksum": "fedcba9876543210fedcba9876543210", "hash": 1594432393},
                        {"path": "\u00dcBER.EXE", "threat": 1, "checksum": "", "hash": 0}]},
    "unused": {"checksums": [], "items": []},
    "registry": {"checksums": [{"md5": "ffffffffffffffffffffffffffffffff", "threat": 0}],
                 "items": [{"path": "SOFTWARE\\Demo\\Run\\Agent", "threat": 1, "checksum": "", "hash": 4294967295}]}
  },
  "trailer": "00ff10"
})";

TEST_F(QuellixDbTest, BuildThenDumpGivesTheSourceBack) {
  EXPECT_EQ(BuildAndDump(kFullSource), Parse(kFullSource)) << out_;
}

TEST_F(QuellixDbTest, BuildWritesTheLayoutTheLoaderReads) {
  std::string source = WriteTemp(".json", kFullSource);
  std::string dat = TempPath(".dat");
  ASSERT_EQ(Run({"build", source, dat}), kExitOk) << err_;
  std::string payload_bytes, error;
  ASSERT_TRUE(DecodeDatabaseImage(Read(dat), &payload_bytes, &error)) << error;
  Payload p;
  ASSERT_TRUE(ReadPayload(payload_bytes, &p, &error)) << error;
  ASSERT_EQ(p.threats.size(), 2u);
  EXPECT_EQ(p.threats[0].name, "Caf\xE9 Bar \x80\x99");  // Windows-1252
  EXPECT_EQ(p.threats[0].confirm, 1);
  EXPECT_EQ(p.threats[1].level, -7);
  EXPECT_EQ(p.sections[kSectionD].items[0].path, "demo-tracker");
  EXPECT_EQ(p.sections[kSectionC].items[0].path, "%ProgramFilesDir%\\Caf\xE9");
  EXPECT_EQ(p.sections[kSectionC].items[0].name_hash, 12345u);
  EXPECT_EQ(p.sections[kSectionB].items.size(), 2u);
  EXPECT_EQ(p.sections[kSectionB].checksums[0].key, "0123456789abcdef0123456789abcdef");
  EXPECT_TRUE(p.sections[kSectionA].items.empty());
  EXPECT_EQ(p.sections[kSectionE].items[0].name_hash, 4294967295u);
  EXPECT_EQ(p.trailer, std::string("\x00\xFF\x10", 3));
}

TEST_F(QuellixDbTest, MissingHashIsTheCrcOfTheUpperCaseLastComponent) {
  JsonValue dump = BuildAndDump(R"({"threats": [{"name": "T"}], "sections": {"files": {"items": [
      {"path": "%WinDir%\\system32\\x.dll", "threat": 0},
      {"path": "%ProgramFilesDir%\\Demo Folder\\", "threat": 0},
      {"path": "caf\u00e9.exe", "threat": 0}]}}})");
  ASSERT_TRUE(dump.Find("sections") && dump.Find("sections")->Find("files")) << out_;
  const JsonValue& items = *dump.Find("sections")->Find("files")->Find("items");
  ASSERT_EQ(items.Items().size(), 3u) << out_;
  EXPECT_EQ(items.Items()[0].Find("hash")->AsInt(), Crc32("X.DLL"));
  EXPECT_EQ(items.Items()[1].Find("hash")->AsInt(), Crc32("DEMO FOLDER"));
  EXPECT_EQ(items.Items()[2].Find("hash")->AsInt(), Crc32("CAF\xC9.EXE"));
  EXPECT_EQ(items.Items()[0].Find("checksum")->AsString(), "");
  // Missing fields are written out in full, the trailer included.
  EXPECT_EQ(dump.Find("threats")->Items()[0].Find("level")->AsInt(), 0);
  EXPECT_EQ(dump.Find("sections")->Find("registry")->Find("items")->Items().size(), 0u);
  EXPECT_EQ(dump.Find("trailer")->AsString(), "");
}

TEST_F(QuellixDbTest, EmptySourceMakesTheSmallestDatabase) {
  JsonValue dump = BuildAndDump("{}");
  EXPECT_EQ(WriteJson(dump),
            "{\"threats\":[],\"sections\":{"
            "\"cookies\":{\"checksums\":[],\"items\":[]},\"folders\":{\"checksums\":[],\"items\":[]},"
            "\"files\":{\"checksums\":[],\"items\":[]},\"unused\":{\"checksums\":[],\"items\":[]},"
            "\"registry\":{\"checksums\":[],\"items\":[]}},\"trailer\":\"\"}");
}

TEST_F(QuellixDbTest, BuildRefusesBadSources) {
  struct Case {
    const char* source;
    const char* reason;
  } cases[] = {
      {R"({"threats": [{"name": "A"}], "sections": {"files": {"items": [{"path": "x", "threat": 1}]}}})",
       "sections.files.items[0].threat: record number 1 names no threat (there are 1)"},
      {R"({"sections": {"registry": {"checksums": [{"md5": "0123456789abcdef0123456789abcdef", "threat": 0}]}}})",
       "sections.registry.checksums[0].threat: record number 0 names no threat (there are 0)"},
      {R"({"threats": [{"name": "\u4e2d"}]})", "threats[0].name: has a character outside Windows-1252"},
      {R"({"threats": [{"name": "a\u0000b"}]})", "threats[0].name: a zero character cannot be stored"},
      {R"({"threats": [{"nmae": "A"}]})", "threats[0].nmae: unknown key"},
      {R"({"threat": []})", "threat: unknown key"},
      {R"({"sections": {"cookie": {}}})", "sections.cookie: unknown key"},
      {R"({"threats": [{"level": 2147483648}]})", "threats[0].level: 2147483648 is out of range"},
      {R"({"threats": [{"level": 1.5}]})", "threats[0].level: expected a whole number"},
      {R"({"threats": [{"name": 5}]})", "threats[0].name: expected a string"},
      {R"({"threats": {}})", "threats: expected an array"},
      {R"({"threats": [{}], "sections": {"files": {"items": [{"path": "x", "threat": 0, "hash": -1}]}}})",
       "sections.files.items[0].hash: -1 is out of range 0 to 4294967295"},
      {R"({"threats": [{}], "sections": {"files": {"items": [{"threat": 0}]}}})",
       "sections.files.items[0].path: missing"},
      {R"({"threats": [{}], "sections": {"files": {"items": [{"path": "", "threat": 0}]}}})",
       "sections.files.items[0].path: an item needs a path"},
      {R"({"threats": [{}], "sections": {"files": {"checksums": [{"md5": "0123456789ABCDEF0123456789abcdef", "threat": 0}]}}})",
       "sections.files.checksums[0].md5: expected 32 lower-case hexadecimal digits"},
      {R"({"threats": [{}], "sections": {"files": {"items": [{"path": "x", "threat": 0, "checksum": "123"}]}}})",
       "sections.files.items[0].checksum: expected \"\" or 32 lower-case"},
      {R"({"trailer": "0g"})", "trailer: expected a string of hexadecimal digit pairs"},
      {R"({"trailer": "abc"})", "trailer: expected a string of hexadecimal digit pairs"},
      {"[]", "expected an object"},
      {"{\"threats\": [\n  {\"name\": \"A\",}\n]}", "line 2, column 16: syntax error while parsing object key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::string source = WriteTemp(".json", c.source);
    std::string dat = TempPath(".dat");
    ExpectRefused(Run({"build", source, dat}), c.reason);
    EXPECT_NE(err_.find(source), std::string::npos) << err_;  // names the file
    EXPECT_FALSE(Env::Default()->FileExists(dat));
  }
  ExpectRefused(Run({"build", TempPath(".json"), TempPath(".dat")}), "cannot read the file");
}

// The encoded form of a payload under some key, without the codec header.
std::string Encode(const std::string& payload, const char* key) {
  CCodecStream s;
  s.SetKey(key);
  s.SetOptions("", 1, 1);
  s.SetDirection(CCodecStream::kEncode);
  s.Truncate();
  s.Rewind();
  EXPECT_TRUE(s.Process(payload.data(), payload.size()));
  std::string out(s.Length(), '\0');
  s.Rewind();
  s.ReadOut(&out[0], out.size());
  return out;
}

TEST_F(QuellixDbTest, DumpRefusesDamagedFiles) {
  Payload good;
  good.threats.resize(1);
  good.sections[kSectionB].items.push_back({1, 0, "", "x.exe"});
  std::string image = Encode(WritePayload(good), kDatabaseKey);

  Payload stray_item = good;
  stray_item.sections[kSectionB].items[0].record_number = 1;
  Payload stray_checksum = good;
  stray_checksum.sections[kSectionE].checksums.push_back({"0123456789abcdef0123456789abcdef", 9});
  std::string cut_payload = WritePayload(good);
  cut_payload.resize(cut_payload.size() - 3);

  struct Case {
    const char* what;
    std::string file;
    const char* reason;
  } cases[] = {
      {"wrong key", Encode(WritePayload(good), kIgnoreListKey), "cannot decode (wrong key or damaged file)"},
      {"truncated", image.substr(0, image.size() - 8), "cannot decode"},
      {"empty", "", "cannot decode"},
      {"item names no threat", Encode(WritePayload(stray_item), kDatabaseKey),
       "sections.files.items[0]: record number 1 names no threat (there are 1)"},
      {"checksum names no threat", Encode(WritePayload(stray_checksum), kDatabaseKey),
       "sections.registry.checksums[0]: record number 9 names no threat"},
      {"payload ends early", Encode(cut_payload, kDatabaseKey), "damaged payload"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRefused(Run({"dump", WriteTemp(".dat", c.file)}), c.reason);
  }
  EXPECT_EQ(Run({"dump", WriteTemp(".dat", image)}), kExitOk) << err_;
  ExpectRefused(Run({"dump", TempPath(".dat")}), "cannot read the file");
}

TEST_F(QuellixDbTest, DumpShowsATextCutAtAZeroByte) {
  Payload p;
  p.threats.resize(1);
  p.threats[0].name = std::string("Bad\0Tail", 8);
  std::string dat = WriteTemp(".dat", Encode(WritePayload(p), kDatabaseKey));
  ASSERT_EQ(Run({"dump", dat}), kExitOk) << err_;
  EXPECT_EQ(Parse(out_).Find("threats")->Items()[0].Find("name")->AsString(), "Bad");
}

TEST_F(QuellixDbTest, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {"build"}, {"build", "a.json"}, {"dump"}, {"dump", "a", "b"}, {"frobnicate", "x"},
      {"ignore-build", "a"}, {"ignore-dump"}, {"keygen", "a"}, {"sign", "--key", "k", "x.dat"},
      {"sign", "--key", "k", "--version", "5"}, {"sign", "--key", "k", "--version", "5", "a", "b"},
      {"sign", "--key", "k", "--key", "k", "--version", "5", "a"}, {"verify", "--key", "k", "a"},
      {"verify", "--key", "k", "--version", "5", "a", "b"}, {"verify", "--key", "k", "--bogus", "a", "b"}};
  for (const auto& args : cases) {
    EXPECT_EQ(Run(args), kExitUsage);
    EXPECT_EQ(err_.rfind("usage: quellix-db build SOURCE.json OUT.dat", 0), 0u) << err_;
  }
  EXPECT_EQ(Run({"--help"}), kExitOk);
  EXPECT_EQ(out_.rfind("usage:", 0), 0u);
}

TEST_F(QuellixDbTest, IgnoreListRoundTripInFileOrder) {
  const char* source = R"([
    {"path": "C:\\Program Files\\Caf\u00e9\\bar.exe", "name": "Caf\u00e9 Bar", "description": "D\u00e9j\u00e0", "url": "http://example.com/", "danger": 2, "kind": 4},
    {"path": "HKEY_LOCAL_MACHINE\\SOFTWARE\\Demo", "name": "Demo", "description": "", "url": "", "danger": 1, "kind": 3},
    {"path": "C:\\Windows\\Cookies\\user@demo-tracker[1].txt", "name": "Tracker", "description": "", "url": "", "danger": 0, "kind": 6},
    {"path": "C:\\odd.exe", "name": "Odd", "description": "", "url": "", "danger": 7, "kind": 0, "crc": 5}
  ])";
  JsonValue dump = BuildAndDump(source, "ignore-build", "ignore-dump");
  // The file holds the entries by ascending CRC of their paths, the order of
  // the source for equal CRCs.
  std::vector<JsonValue> expected = Parse(source).Items();
  auto crc = [](const JsonValue& v) {
    if (v.Find("crc")) return static_cast<uint32_t>(v.Find("crc")->AsInt());
    std::string path;
    EXPECT_TRUE(Utf8ToCp1252(v.Find("path")->AsString(), &path));
    return Crc32(path);
  };
  std::stable_sort(expected.begin(), expected.end(),
                   [&](const JsonValue& a, const JsonValue& b) { return crc(a) < crc(b); });
  JsonValue want = JsonValue::Array();
  for (const JsonValue& v : expected) want.Append(v);
  EXPECT_EQ(dump, want) << out_;
  EXPECT_EQ(dump.Items()[0].Find("crc")->AsInt(), 5);  // shown only where it is not the path's
}

TEST_F(QuellixDbTest, IgnoreBuildRefusesWhatCannotBeStored) {
  std::string long_path(1024, 'p');
  struct Case {
    std::string source;
    const char* reason;
  } cases[] = {
      {R"([{"path": ")" + long_path + R"(", "kind": 4}])",
       "[0].path: 1024 bytes do not fit its field of 1023 and a terminator"},
      {R"([{"path": "x", "kind": 7}])", "[0].kind: 7 is out of range 0 to 6"},
      {R"([{"path": "x"}])", "[0].kind: missing"},
      {R"([{"path": "x", "kind": 1, "name": "\u0100"}])", "[0].name: has a character outside Windows-1252"},
      {R"({"path": "x"})", "expected an array of entries"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.substr(0, 60));
    std::string dat = TempPath(".dat");
    ExpectRefused(Run({"ignore-build", WriteTemp(".json", c.source), dat}), c.reason);
    EXPECT_FALSE(Env::Default()->FileExists(dat));
  }
}

TEST_F(QuellixDbTest, IgnoreDumpRefusesDamagedFiles) {
  std::string dat = TempPath(".dat");
  ASSERT_EQ(Run({"ignore-build", WriteTemp(".json", R"([{"path": "a", "kind": 1}, {"path": "b", "kind": 1}])"), dat}),
            kExitOk)
      << err_;
  std::string image = Read(dat);
  std::string wrong_version = image;
  wrong_version[3] = 0x40;
  std::string cut = WriteTemp(".dat", image.substr(0, image.size() - 1));
  ExpectRefused(Run({"ignore-dump", cut}), "damaged: block 2 is cut short or does not decode");
  std::string wrong = WriteTemp(".dat", wrong_version);
  ExpectRefused(Run({"ignore-dump", wrong}), "not an ignore list: its version is not 1.0");
  EXPECT_TRUE(Env::Default()->FileExists(wrong));  // the tool deletes nothing
  ExpectRefused(Run({"ignore-dump", TempPath(".dat")}), "cannot read the file");
}

// The maker's release tools: a key pair, a signed manifest beside the
// database, and verify's answer for every way the pair can go wrong.
TEST_F(QuellixDbTest, KeygenSignVerify) {
  // The Win32 tool verifies only; the window tests check it under Wine
  // against signatures that openssl made.
  if (!NewPlatformReleaseSigner()) GTEST_SKIP() << "no signer on this platform";
  const std::string priv = TempPath(".key"), pub = TempPath(".pub"), other_priv = TempPath(".key"),
                    other_pub = TempPath(".pub");
  ASSERT_EQ(Run({"keygen", priv, pub}), kExitOk) << err_;
  ASSERT_EQ(Run({"keygen", other_priv, other_pub}), kExitOk) << err_;
  EXPECT_EQ(Read(priv).rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);
  EXPECT_EQ(Read(pub).rfind("-----BEGIN PUBLIC KEY-----", 0), 0u);
  // A key is never overwritten.
  const std::string kept = Read(priv);
  ExpectRefused(Run({"keygen", priv, TempPath(".pub")}), "already exists");
  EXPECT_EQ(Read(priv), kept);

  const std::string source = WriteTemp(".json", R"({"threats": [], "sections": {}})");
  const std::string dat = TempPath(".dat");
  ASSERT_EQ(Run({"build", source, dat}), kExitOk) << err_;
  const std::string sig = TempPath(".sig");
  ASSERT_EQ(Run({"sign", "--key", priv, "--version", "1201", dat, "--out", sig}), kExitOk) << err_;
  EXPECT_EQ(Read(sig).rfind("version 1201\nsize " + std::to_string(Read(dat).size()) + "\nsha256 ", 0), 0u);
  ASSERT_EQ(Run({"verify", "--key", pub, dat, sig}), kExitOk) << err_;
  EXPECT_EQ(out_, "good signature: version 1201, " + std::to_string(Read(dat).size()) + " bytes\n");

  // Without --out the manifest is vizuz.sig beside the database.
  const std::string beside = testing::TempDir() + "vizuz.sig";
  files_.push_back(beside);
  ASSERT_EQ(Run({"sign", "--version", "7", "--key", priv, dat}), kExitOk) << err_;
  EXPECT_EQ(Read(beside).rfind("version 7\n", 0), 0u);

  std::string changed = Read(dat);
  changed[changed.size() / 2] ^= 1;
  const std::string changed_dat = WriteTemp(".dat", changed);
  const std::string longer_dat = WriteTemp(".dat", Read(dat) + "x");
  const std::string forged = WriteTemp(".sig", [&] {
    std::string m = Read(sig);
    m.replace(0, 12, "version 1301");
    return m;
  }());
  const std::string garbage = WriteTemp(".sig", "version 1\n");
  const struct {
    const char* what;
    std::string key, db, manifest, reason;
  } bad[] = {
      {"other key", other_pub, dat, sig, "not of a trusted key"},
      {"changed database", pub, changed_dat, sig, "SHA-256"},
      {"longer database", pub, longer_dat, sig, "size"},
      {"changed manifest", pub, dat, forged, "not of a trusted key"},
      {"malformed manifest", pub, dat, garbage, "manifest"},
      {"private key given as public", priv, dat, sig, "not a public key"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.what);
    ExpectRefused(Run({"verify", "--key", c.key, c.db, c.manifest}), c.reason);
  }
  // Only a database the program loads is signed, at a version it records.
  ExpectRefused(Run({"sign", "--key", priv, "--version", "5", source}), "not a database");
  for (const char* v : {"0", "-1", "2147483648", "12x"})
    ExpectRefused(Run({"sign", "--key", priv, "--version", v, dat}), "--version");
  ExpectRefused(Run({"sign", "--key", pub, "--version", "5", dat}), pub);
}

#ifndef _WIN32
// The maker's private key is its owner's alone: keygen writes it so whatever
// the umask, never over a file, and sign refuses one that others may read
// or change, saying why, before it signs anything.
TEST_F(QuellixDbTest, PrivateKeysAreTheOwnersAlone) {
  auto mode_of = [](const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  };
  const mode_t umask_before = umask(0);  // the loosest umask a maker may have
  const std::string priv = TempPath(".key"), pub = TempPath(".pub");
  const int rc = Run({"keygen", priv, pub});
  umask(umask_before);
  ASSERT_EQ(rc, kExitOk) << err_;
  EXPECT_EQ(mode_of(priv), 0600);
  EXPECT_EQ(mode_of(pub), 0644);

  // Either file already there: nothing is written, the other is not made.
  const std::string fresh = TempPath(".key"), fresh_pub = TempPath(".pub");
  const std::string kept_pub = Read(pub);
  ExpectRefused(Run({"keygen", fresh, pub}), pub + ": already exists; not overwritten");
  EXPECT_FALSE(Env::Default()->FileExists(fresh));
  EXPECT_EQ(Read(pub), kept_pub);
  ExpectRefused(Run({"keygen", priv, fresh_pub}), "already exists");
  EXPECT_FALSE(Env::Default()->FileExists(fresh_pub));

  const std::string source = WriteTemp(".json", R"({"threats": [], "sections": {}})");
  const std::string dat = TempPath(".dat");
  ASSERT_EQ(Run({"build", source, dat}), kExitOk) << err_;
  const struct {
    int mode;
    bool signs;
  } cases[] = {{0600, true}, {0400, true}, {0640, false}, {0644, false}, {0604, false}, {0620, false}, {0602, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string sig = TempPath(".sig");
    ASSERT_EQ(chmod(priv.c_str(), static_cast<mode_t>(c.mode)), 0);
    const int signed_rc = Run({"sign", "--key", priv, "--version", "1201", dat, "--out", sig});
    if (c.signs) {
      EXPECT_EQ(signed_rc, kExitOk) << err_;
    } else {
      ExpectRefused(signed_rc, priv + ": others than its owner can read or change this private key");
      EXPECT_NE(err_.find("chmod 600"), std::string::npos) << err_;
      EXPECT_FALSE(Env::Default()->FileExists(sig));
    }
  }
  chmod(priv.c_str(), 0600);
}
#endif

}  // namespace
