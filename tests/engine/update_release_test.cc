// The signed release manifest and the trusted keys: parsing a manifest
// strictly, signatures made and checked with the run's own keys, and keys
// given with or without their PEM lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "update/base64_text.h"
#include "update/release_check.h"
#include "update/release_crypto.h"
#include "update/release_manifest.h"
#include "update/update_keys.h"

namespace {

const std::string kHash(64, 'a');

TEST(ReleaseManifestTest, ParsesOnlyTheExactForm) {
  const std::string text = ManifestSignedText(1201, 48213, kHash);
  const std::string good = FormatReleaseManifest(text, "\x01\x02\xff sig");
  ReleaseManifest m;
  std::string error;
  ASSERT_TRUE(ParseReleaseManifest(good, &m, &error)) << error;
  EXPECT_EQ(m.version, 1201u);
  EXPECT_EQ(m.size, 48213u);
  EXPECT_EQ(m.sha256, kHash);
  EXPECT_EQ(m.signature, "\x01\x02\xff sig");
  EXPECT_EQ(m.signed_text, "version 1201\nsize 48213\nsha256 " + kHash + "\n");

  const std::string sig = "signature AAAA\n";
  const std::string rest = "size 5\nsha256 " + kHash + "\n" + sig;
  const char* bad_versions[] = {"0", "-1", "+5", "01", "2147483648", "4294967295", "12a", "", " 5"};
  for (const char* v : bad_versions)
    EXPECT_FALSE(ParseReleaseManifest("version " + std::string(v) + "\n" + rest, &m, &error)) << v;
  EXPECT_TRUE(ParseReleaseManifest("version 2147483647\n" + rest, &m, &error)) << error;
  const std::string head = "version 7\n";
  const struct {
    const char* what;
    std::string text;
  } bad[] = {
      {"empty", ""},
      {"CR line ends", "version 7\r\nsize 5\r\nsha256 " + kHash + "\r\n" + sig},
      {"size 0", head + "size 0\nsha256 " + kHash + "\n" + sig},
      {"size past 256 MB", head + "size 268435457\nsha256 " + kHash + "\n" + sig},
      {"upper-case hash", head + "size 5\nsha256 " + std::string(64, 'A') + "\n" + sig},
      {"short hash", head + "size 5\nsha256 " + kHash.substr(1) + "\n" + sig},
      {"lines swapped", "size 5\n" + head + "sha256 " + kHash + "\n" + sig},
      {"no signature", head + "size 5\nsha256 " + kHash + "\n"},
      {"signature not base64", head + "size 5\nsha256 " + kHash + "\nsignature AA*A\n"},
      {"signature without line end", head + "size 5\nsha256 " + kHash + "\nsignature AAAA"},
      {"something after it", head + rest + "x\n"},
      {"two blanks", "version  7\n" + rest},
      {"too long", head + rest + std::string(5000, 'x')},
  };
  for (const auto& c : bad) EXPECT_FALSE(ParseReleaseManifest(c.text, &m, &error)) << c.what;
  EXPECT_TRUE(ParseReleaseManifest(head + rest, &m, &error)) << error;
}

TEST(ReleaseManifestTest, Base64RoundTripsAndRefusesOtherText) {
  for (std::string bytes : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                            std::string("\0\xff\x10\x80", 4)}) {
    std::string back;
    ASSERT_TRUE(DecodeBase64(EncodeBase64(bytes), &back));
    EXPECT_EQ(back, bytes);
  }
  std::string out;
  for (const char* bad : {"A", "AB=C", "A===", "AB C", "AB\nC", "=AAA", "AAAA=AAA"})
    EXPECT_FALSE(DecodeBase64(bad, &out)) << bad;
}

// Keys and signatures made natively for the run.
class ReleaseKeysTest : public testing::Test {
 protected:
  // The Win32 build only verifies; its checks of signatures that openssl
  // made run in the window tests under Wine.
  static void SetUpTestSuite() {
    if (!NewPlatformReleaseSigner()) return;
    std::string error;
    for (auto* k : {&a_, &b_}) ASSERT_TRUE(NewPlatformReleaseSigner()->GenerateKey(3072, &k->first, &k->second, &error)) << error;
  }
  void SetUp() override {
    if (!NewPlatformReleaseSigner()) GTEST_SKIP() << "no signer on this platform";
  }
  static std::pair<std::string, std::string> a_, b_;  // private, public
};
std::pair<std::string, std::string> ReleaseKeysTest::a_, ReleaseKeysTest::b_;

TEST_F(ReleaseKeysTest, SignaturesVerifyOnlyUnderTheirKeyAndText) {
  auto crypto = NewPlatformReleaseCrypto();
  auto signer = NewPlatformReleaseSigner();
  std::string sig, error;
  ASSERT_TRUE(signer->Sign(a_.first, "the text", &sig, &error)) << error;
  EXPECT_EQ(sig.size(), 384u);  // 3072 bits
  EXPECT_EQ(crypto->Verify(a_.second, "the text", sig), SignatureCheck::kGood);
  EXPECT_EQ(crypto->Verify(a_.second, "the text.", sig), SignatureCheck::kBad);
  EXPECT_EQ(crypto->Verify(b_.second, "the text", sig), SignatureCheck::kBad);
  EXPECT_EQ(crypto->Verify(a_.second, "the text", sig.substr(1)), SignatureCheck::kBad);
  EXPECT_EQ(crypto->Verify("not a key", "the text", sig), SignatureCheck::kKeyRejected);
  // Keys below 3072 bits are trusted for nothing, and sign nothing.
  std::string small_private, small_public;
  ASSERT_TRUE(signer->GenerateKey(1024, &small_private, &small_public, &error)) << error;
  EXPECT_FALSE(signer->Sign(small_private, "the text", &sig, &error));
  EXPECT_EQ(crypto->Verify(small_public, "x", std::string(128, 'x')), SignatureCheck::kKeyRejected);
}

TEST_F(ReleaseKeysTest, KeysAreTakenWithOrWithoutTheirPemLines) {
  std::string pem;
  ASSERT_TRUE(NormalizePublicKey(a_.second, &pem));
  EXPECT_EQ(pem, a_.second);  // already as openssl writes it
  std::string body = a_.second;
  body.erase(0, body.find('\n') + 1);
  body.erase(body.find("-----END"));
  std::string one_line;
  for (char c : body)
    if (c != '\n') one_line += c;
  const std::string forms[] = {body, one_line, "  " + one_line + "\r\n",
                               "-----BEGIN PUBLIC KEY-----" + one_line + "-----END PUBLIC KEY-----"};
  for (const std::string& f : forms) {
    ASSERT_TRUE(NormalizePublicKey(f, &pem)) << f;
    EXPECT_EQ(pem, a_.second);
  }
  for (const char* bad : {"", "   ", "not base64!", "-----BEGIN RSA PRIVATE KEY-----\nAAAA\n-----END RSA PRIVATE KEY-----\n",
                          "-----BEGIN PUBLIC KEY-----\nAAAA\n"})
    EXPECT_FALSE(NormalizePublicKey(bad, &pem)) << bad;
  EXPECT_EQ(SplitMultiString(std::string("a\0\0b c\0", 7)), (std::vector<std::string>{"a", "b c"}));
  // The built-in key is a key, big enough to be trusted; natively the
  // machine adds none.
  EXPECT_TRUE(NormalizePublicKey(BuiltInUpdateKey(), &pem));
  EXPECT_EQ(NewPlatformReleaseCrypto()->Verify(pem, "x", std::string(384, 'x')), SignatureCheck::kBad);
  EXPECT_EQ(TrustedUpdateKeys().size(), 1u);
  EXPECT_EQ(LoadTrustedUpdateKeys().description,
            "the maker's built-in key and 0 keys from this machine's settings (UpdateKeys)");
}

// A refusal for want of a trusted key says which keys are trusted, so that
// a mirror's administrator tells a missing key from a bad signature; other
// refusals say only their own reason.
TEST(ReleaseRefusalTest, UntrustedReleasesNameTheTrustedKeys) {
  EXPECT_EQ(DescribeTrustedKeys(true, 1, 0), "the maker's built-in key and 1 key from this machine's settings (UpdateKeys)");
  EXPECT_EQ(DescribeTrustedKeys(true, 2, 1),
            "the maker's built-in key and 2 keys from this machine's settings (UpdateKeys); "
            "1 entry there is no public key");
  EXPECT_EQ(DescribeTrustedKeys(false, 0, 3),
            "no built-in key and 0 keys from this machine's settings (UpdateKeys); 3 entries there are no public key");
  const ReleaseTrust trust{{}, nullptr, "the maker's built-in key and 1 key from this machine's settings (UpdateKeys)"};
  EXPECT_EQ(ReleaseRefusalMessage(ReleaseVerdict::kUntrusted, trust),
            std::string(ReleaseRefusalText(ReleaseVerdict::kUntrusted)) +
                " Trusted: the maker's built-in key and 1 key from this machine's settings (UpdateKeys).");
  for (ReleaseVerdict v : {ReleaseVerdict::kMissing, ReleaseVerdict::kMalformed, ReleaseVerdict::kNotNewer,
                           ReleaseVerdict::kHashMismatch})
    EXPECT_EQ(ReleaseRefusalMessage(v, trust), ReleaseRefusalText(v));
  EXPECT_EQ(ReleaseRefusalMessage(ReleaseVerdict::kUntrusted, ReleaseTrust{}),
            ReleaseRefusalText(ReleaseVerdict::kUntrusted));
}

TEST_F(ReleaseKeysTest, ManifestChecksDecideInOrder) {
  auto crypto = NewPlatformReleaseCrypto();
  auto signer = NewPlatformReleaseSigner();
  auto signed_by = [&](const std::string& key, uint32_t version) {
    const std::string text = ManifestSignedText(version, 5, kHash);
    std::string sig, error;
    EXPECT_TRUE(signer->Sign(key, text, &sig, &error));
    return FormatReleaseManifest(text, sig);
  };
  const ReleaseTrust trust{{b_.second, a_.second}, crypto.get()};  // a second key of a mirror
  const std::string good = signed_by(a_.first, 1201);
  const std::string by_other = signed_by(b_.first, 1201);
  const std::string garbage = "garbage";
  const struct {
    const char* what;
    const std::string* text;
    uint32_t installed;
    ReleaseTrust trust;
    ReleaseVerdict verdict;
  } cases[] = {
      {"good", &good, 1200, trust, ReleaseVerdict::kAccepted},
      {"missing", nullptr, 1200, trust, ReleaseVerdict::kMissing},
      {"malformed", &garbage, 1200, trust, ReleaseVerdict::kMalformed},
      {"no trusted key", &good, 1200, ReleaseTrust{{}, crypto.get()}, ReleaseVerdict::kUntrusted},
      {"untrusted key", &by_other, 1200, ReleaseTrust{{a_.second}, crypto.get()}, ReleaseVerdict::kUntrusted},
      {"not newer", &good, 1201, trust, ReleaseVerdict::kNotNewer},
      {"installed reads as huge", &good, 0xFFFFFFFFu, trust, ReleaseVerdict::kNotNewer},
      {"no cryptography", &good, 1200, ReleaseTrust{{a_.second}, nullptr}, ReleaseVerdict::kCannotVerify},
  };
  for (const auto& c : cases) {
    ReleaseManifest m;
    std::string detail;
    EXPECT_EQ(CheckReleaseManifest(c.text, c.installed, c.trust, &m, &detail), c.verdict) << c.what << ": " << detail;
  }
  ReleaseManifest m;
  std::string detail;
  ASSERT_EQ(CheckReleaseManifest(&good, 1200, trust, &m, &detail), ReleaseVerdict::kAccepted);
  EXPECT_EQ(CheckReleaseDownload(m, 5, std::string(32, '\xaa')), ReleaseVerdict::kAccepted);
  EXPECT_EQ(CheckReleaseDownload(m, 6, std::string(32, '\xaa')), ReleaseVerdict::kSizeMismatch);
  EXPECT_EQ(CheckReleaseDownload(m, 5, std::string(32, '\xab')), ReleaseVerdict::kHashMismatch);
}

}  // namespace
