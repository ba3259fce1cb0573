// The release cryptography through OpenSSL's libcrypto.
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "update/posix/key_file.h"
#include "update/release_crypto.h"

namespace {

// These deleters let unique_ptr free libcrypto objects with their own free functions, so every
// early return below releases keys, contexts and memory buffers.
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Takes the oldest queued libcrypto error as text, then empties the queue so a later call does not
// report a stale error. With nothing queued it returns a generic message.
std::string OpenSslError() {
  unsigned long e = ERR_get_error();
  ERR_clear_error();
  if (e == 0) return "libcrypto failed";
  char buf[256];
  ERR_error_string_n(e, buf, sizeof buf);
  return buf;
}

// An RSA key of kMinUpdateKeyBits or more from PEM, public or private.
Pkey ReadKey(const std::string& pem, bool is_private) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return nullptr;
  Pkey key(is_private ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                      : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  ERR_clear_error();
  // Only RSA keys of at least kMinUpdateKeyBits pass; a smaller RSA key or any non-RSA key yields
  // null. Verify reports that as kKeyRejected, and Sign reports it with its size message.
  if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA || EVP_PKEY_bits(key.get()) < kMinUpdateKeyBits)
    return nullptr;
  return key;
}

class OpenSslSha256 : public Sha256 {
 public:
  // ok_ records whether the context exists and was initialised. A failure here makes every Update
  // and Finish return false without touching ctx_.
  OpenSslSha256() : ctx_(EVP_MD_CTX_new()) { ok_ = ctx_ && EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) == 1; }
  bool Update(std::string_view bytes) override {
    // ok_ is sticky: once one step fails, later steps are skipped and keep returning false.
    ok_ = ok_ && EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size()) == 1;
    return ok_;
  }
  bool Finish(std::string* digest) override {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    ok_ = ok_ && EVP_DigestFinal_ex(ctx_.get(), md, &n) == 1;
    if (ok_) digest->assign(reinterpret_cast<char*>(md), n);
    return ok_;
  }

 private:
  MdCtx ctx_;
  bool ok_;
};

class OpenSslCrypto : public ReleaseCrypto {
 public:
  // The object itself is always returned, even if its context cannot be made. That failure shows
  // up as false from Update or Finish instead.
  std::unique_ptr<Sha256> NewSha256() override { return std::make_unique<OpenSslSha256>(); }

  SignatureCheck Verify(const std::string& public_key_pem, std::string_view message,
                        std::string_view signature) override {
    Pkey key = ReadKey(public_key_pem, false);
    if (!key) return SignatureCheck::kKeyRejected;
    MdCtx ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* pctx = nullptr;
    // Failing to set up the context or to select PKCS #1 v1.5 padding counts as kUnavailable.
    // CheckReleaseManifest then stops instead of trying the remaining keys.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), &pctx, EVP_sha256(), nullptr, key.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) != 1) {
      ERR_clear_error();
      return SignatureCheck::kUnavailable;
    }
    const int rc = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                                    signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                                    message.size());
    ERR_clear_error();
    // Every result other than 1 is kBad, including an error inside verification. So a damaged or
    // wrong-length signature is a bad signature, not an unavailable check.
    return rc == 1 ? SignatureCheck::kGood : SignatureCheck::kBad;
  }
};

class OpenSslSigner : public ReleaseSigner {
 public:
  bool GenerateKey(int bits, std::string* private_pem, std::string* public_pem, std::string* error) override {
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr));
    EVP_PKEY* raw = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), bits) != 1 ||
        EVP_PKEY_keygen(ctx.get(), &raw) != 1) {
      *error = OpenSslError();
      return false;
    }
    // The key is owned from here, so it is freed whatever the PEM writes do. If the private write
    // succeeds and the public one fails, private_pem is already filled.
    Pkey key(raw);
    return WritePem(key.get(), true, private_pem, error) && WritePem(key.get(), false, public_pem, error);
  }

  bool WriteNewKeyFile(const std::string& path, std::string_view pem, bool is_private,
                       std::string* error) override {
    // Forwards to the functions in key_file. The :: prefix reaches them past these same-named
    // members.
    return ::WriteNewKeyFile(path, pem, is_private, error);
  }

  bool ReadPrivateKeyFile(const std::string& path, std::string* pem, std::string* error) override {
    return ::ReadPrivateKeyFile(path, pem, error);
  }

  bool Sign(const std::string& private_pem, std::string_view message, std::string* signature,
            std::string* error) override {
    Pkey key = ReadKey(private_pem, true);
    if (!key) {
      *error = "not an RSA private key of " + std::to_string(kMinUpdateKeyBits) + " bits or more";
      return false;
    }
    MdCtx ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* pctx = nullptr;
    size_t n = 0;
    // This first EVP_DigestSign, with a null buffer, only reports in n the largest signature size.
    // The second call writes the signature.
    if (!ctx || EVP_DigestSignInit(ctx.get(), &pctx, EVP_sha256(), nullptr, key.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1) {
      *error = OpenSslError();
      return false;
    }
    signature->assign(n, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(&(*signature)[0]), &n,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1) {
      *error = OpenSslError();
      return false;
    }
    // The second call sets n to the bytes actually written, and the buffer is trimmed to that
    // length.
    signature->resize(n);
    return true;
  }

 private:
  static bool WritePem(EVP_PKEY* key, bool is_private, std::string* out, std::string* error) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    // The private key is written unencrypted, with no cipher and no passphrase.
    const int ok = !bio ? 0
                   : is_private ? PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)
                                : PEM_write_bio_PUBKEY(bio.get(), key);
    if (ok != 1) {
      *error = OpenSslError();
      return false;
    }
    char* data = nullptr;
    // BIO_get_mem_data points into the BIO's own buffer, so the bytes are copied out before the
    // BIO is freed on return.
    long n = BIO_get_mem_data(bio.get(), &data);
    out->assign(data, static_cast<size_t>(n));
    return true;
  }
};

}  // namespace

std::unique_ptr<ReleaseCrypto> NewPlatformReleaseCrypto() { return std::make_unique<OpenSslCrypto>(); }
std::unique_ptr<ReleaseSigner> NewPlatformReleaseSigner() { return std::make_unique<OpenSslSigner>(); }
