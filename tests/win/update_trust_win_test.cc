// The update's trust on Windows: CryptoAPI's SHA-256 and key import, the
// keys the machine adds (HKLM UpdateKeys) while the user's own settings add
// none, and the server the machine names, which the user's cannot change. Signatures made natively are checked under Wine by the update
// dialog's tests, against the tests' server that signs with openssl.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "base/win/program_settings.h"
#include "gtest/gtest.h"
#include "update/release_crypto.h"
#include "update/release_manifest.h"
#include "update/update_keys.h"

namespace {

TEST(UpdateTrustWinTest, Sha256ThroughCryptoApi) {
  std::unique_ptr<ReleaseCrypto> crypto = NewPlatformReleaseCrypto();
  const struct {
    std::string text;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(100000, 'a'), "6d1cf22d7cc09b085dfc25ee1a1f3ae0265804c607bc2074ad253bcc82fd81ee"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<Sha256> sha = crypto->NewSha256();
    ASSERT_TRUE(sha) << "no SHA-256 provider";
    std::string digest;
    // In two pieces: the digest is of the whole stream.
    ASSERT_TRUE(sha->Update(c.text.substr(0, c.text.size() / 2)) && sha->Update(c.text.substr(c.text.size() / 2)));
    ASSERT_TRUE(sha->Finish(&digest));
    EXPECT_EQ(HexOf(digest), c.digest);
  }
}

// The built-in key imports; a key that is none, or a signature of the wrong
// length, is no good signature.
TEST(UpdateTrustWinTest, KeysImportAndBadSignaturesFail) {
  std::unique_ptr<ReleaseCrypto> crypto = NewPlatformReleaseCrypto();
  std::string pem;
  ASSERT_TRUE(NormalizePublicKey(BuiltInUpdateKey(), &pem));
  EXPECT_EQ(crypto->Verify(pem, "text", std::string(384, '\x5a')), SignatureCheck::kBad);
  EXPECT_EQ(crypto->Verify(pem, "text", "short"), SignatureCheck::kBad);
  EXPECT_EQ(crypto->Verify("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", "text",
                           std::string(384, 'x')),
            SignatureCheck::kKeyRejected);
}

// A value of the program's settings under a root, set by the test and
// put back as it was after.
class ScopedSetting {
 public:
  ScopedSetting(HKEY root, const char* name, DWORD type, const std::string& data) : root_(root), name_(name) {
    HKEY key;
    if (RegCreateKeyExA(root_, kProgramSettingsKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return;
    DWORD size = 0;
    if (RegQueryValueExA(key, name_, nullptr, &old_type_, nullptr, &size) == ERROR_SUCCESS) {
      old_.resize(size);
      had_ = RegQueryValueExA(key, name_, nullptr, &old_type_, reinterpret_cast<BYTE*>(&old_[0]), &size) ==
             ERROR_SUCCESS;
      old_.resize(size);
    }
    ok_ = RegSetValueExA(key, name_, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                         static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
    RegCloseKey(key);
  }
  ~ScopedSetting() {
    HKEY key;
    if (RegOpenKeyExA(root_, kProgramSettingsKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    if (had_)
      RegSetValueExA(key, name_, 0, old_type_, reinterpret_cast<const BYTE*>(old_.data()),
                     static_cast<DWORD>(old_.size()));
    else
      RegDeleteValueA(key, name_);
    RegCloseKey(key);
  }
  bool ok() const { return ok_; }

 private:
  HKEY root_;
  const char* name_;
  bool ok_ = false, had_ = false;
  DWORD old_type_ = 0;
  std::string old_;
};

TEST(UpdateTrustWinTest, MachineKeysComeFromHklmOnly) {
  std::string builtin;
  ASSERT_TRUE(NormalizePublicKey(BuiltInUpdateKey(), &builtin));
  // The built-in key's body on one line, without its PEM lines: as an
  // administrator may paste it.
  std::string body = builtin.substr(builtin.find('\n') + 1);
  body = body.substr(0, body.find("-----END"));
  std::string one_line;
  for (char c : body)
    if (c != '\n') one_line += c;
  ScopedSetting user(HKEY_CURRENT_USER, kUpdateKeysValue, REG_MULTI_SZ, one_line + std::string("\0\0", 2));
  ASSERT_TRUE(user.ok());
  EXPECT_EQ(TrustedUpdateKeys(), std::vector<std::string>{builtin});  // the user's value adds nothing
  {
    ScopedSetting machine(HKEY_LOCAL_MACHINE, kUpdateKeysValue, REG_MULTI_SZ,
                          "not a key" + std::string("\0", 1) + one_line + std::string("\0\0", 2));
    ASSERT_TRUE(machine.ok());
    EXPECT_EQ(MachineUpdateKeys(), (std::vector<std::string>{"not a key", one_line}));
    EXPECT_EQ(TrustedUpdateKeys(), (std::vector<std::string>{builtin, builtin}));
    // What a refusal tells the administrator.
    EXPECT_EQ(LoadTrustedUpdateKeys().description, DescribeTrustedKeys(true, 1, 1));
  }
  EXPECT_TRUE(MachineUpdateKeys().empty());
  EXPECT_EQ(LoadTrustedUpdateKeys().description, DescribeTrustedKeys(true, 0, 0));
}

// Where the machine's settings name a server, updates come from it whatever
// the user's say; the user's serves only where the machine names none. The
// report's mailbox stays the user's choice first.
TEST(UpdateTrustWinTest, TheMachineNamesTheServer) {
  const char* none = nullptr;
  const struct {
    const char* machine;  // null: no value
    const char* user;
    const char* server;
  } cases[] = {
      {"http://127.0.0.1:8001", "http://127.0.0.1:8002", "http://127.0.0.1:8001"},
      {none, "http://127.0.0.1:8002", "http://127.0.0.1:8002"},
      {"http://127.0.0.1:8001", none, "http://127.0.0.1:8001"},
      // The machine's value, even one that is no address, shuts the user's out.
      {"not a server", "http://127.0.0.1:8002", "http://www.vandrel.example"},
      {none, none, "http://www.vandrel.example"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.machine ? c.machine : "-") + " / " + (c.user ? c.user : "-"));
    std::unique_ptr<ScopedSetting> machine, user;
    if (c.machine) machine = std::make_unique<ScopedSetting>(HKEY_LOCAL_MACHINE, "Server", REG_SZ, c.machine);
    if (c.user) user = std::make_unique<ScopedSetting>(HKEY_CURRENT_USER, "Server", REG_SZ, c.user);
    ASSERT_TRUE((!machine || machine->ok()) && (!user || user->ok()));
    EXPECT_EQ(ConfiguredMakerServer().BaseUrl(), c.server);
  }
  ScopedSetting machine(HKEY_LOCAL_MACHINE, "ReportAddress", REG_SZ, "machine@example.org");
  ScopedSetting user(HKEY_CURRENT_USER, "ReportAddress", REG_SZ, "user@example.org");
  EXPECT_EQ(ConfiguredReportAddress(), "user@example.org");
}

}  // namespace
