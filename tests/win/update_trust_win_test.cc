// The update's trust on Windows: CryptoAPI's SHA-256 and key import, and
// the keys the machine adds (HKLM UpdateKeys) while the user's own settings
// add none. Signatures made natively are checked under Wine by the update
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

// A registry value of the test's own under a root, removed after.
class ScopedMultiString {
 public:
  ScopedMultiString(HKEY root, const std::string& data) : root_(root) {
    HKEY key;
    if (RegCreateKeyExA(root_, kProgramSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      return;
    ok_ = RegSetValueExA(key, kUpdateKeysValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                         static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
    RegCloseKey(key);
  }
  ~ScopedMultiString() {
    HKEY key;
    if (RegOpenKeyExA(root_, kProgramSettingsKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueA(key, kUpdateKeysValue);
    RegCloseKey(key);
  }
  bool ok() const { return ok_; }

 private:
  HKEY root_;
  bool ok_ = false;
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
  ScopedMultiString user(HKEY_CURRENT_USER, one_line + std::string("\0\0", 2));
  ASSERT_TRUE(user.ok());
  EXPECT_EQ(TrustedUpdateKeys(), std::vector<std::string>{builtin});  // the user's value adds nothing
  {
    ScopedMultiString machine(HKEY_LOCAL_MACHINE, "not a key" + std::string("\0", 1) + one_line +
                                                      std::string("\0\0", 2));
    ASSERT_TRUE(machine.ok());
    EXPECT_EQ(MachineUpdateKeys(), (std::vector<std::string>{"not a key", one_line}));
    EXPECT_EQ(TrustedUpdateKeys(), (std::vector<std::string>{builtin, builtin}));
  }
  EXPECT_TRUE(MachineUpdateKeys().empty());
}

}  // namespace
