// The release cryptography through CryptoAPI: an ephemeral PROV_RSA_AES
// context for SHA-256 and the signature check. The public key comes from
// its PEM text through CryptStringToBinaryA, CryptDecodeObjectEx
// (X509_PUBLIC_KEY_INFO) and CryptImportPublicKeyInfo; CryptoAPI takes the
// signature's bytes least significant first, so they are reversed.
#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <string>

#include "update/release_crypto.h"

// The headers give SHA-256 only for systems from XP SP3 on; the provider
// answers for it wherever it has it.
#ifndef CALG_SHA_256
#define CALG_SHA_256 (ALG_CLASS_HASH | ALG_TYPE_ANY | 12)
#endif

namespace {

// A context of its own for each use; released when the object goes.
class Provider {
 public:
  // CRYPT_VERIFYCONTEXT needs no stored key container; on failure h_ stays 0, which callers test
  // through get().
  Provider() {
    if (!CryptAcquireContextA(&h_, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT | CRYPT_SILENT)) h_ = 0;
  }
  ~Provider() {
    if (h_) CryptReleaseContext(h_, 0);
  }
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;
  HCRYPTPROV get() const { return h_; }

 private:
  HCRYPTPROV h_ = 0;
};

class Hash {
 public:
  explicit Hash(HCRYPTPROV provider) {
    // A null provider or a failed create leaves h_ at 0, so Update and get() report failure
    // instead of using a missing handle.
    if (!provider || !CryptCreateHash(provider, CALG_SHA_256, 0, 0, &h_)) h_ = 0;
  }
  ~Hash() {
    if (h_) CryptDestroyHash(h_);
  }
  Hash(const Hash&) = delete;
  Hash& operator=(const Hash&) = delete;
  HCRYPTHASH get() const { return h_; }
  bool Update(std::string_view bytes) {
    while (h_ && !bytes.empty()) {
      // CryptHashData takes a DWORD length, so long input is fed in pieces of at most 1 GiB.
      const DWORD n = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
      if (!CryptHashData(h_, reinterpret_cast<const BYTE*>(bytes.data()), n, 0)) return false;
      bytes.remove_prefix(n);
    }
    return h_ != 0;
  }

 private:
  HCRYPTHASH h_ = 0;
};

class CryptoApiSha256 : public Sha256 {
 public:
  bool Usable() const { return hash_.get() != 0; }
  // ok_ latches the first failure, so after one failed Update every later Update and Finish
  // returns false.
  bool Update(std::string_view bytes) override { return ok_ = ok_ && hash_.Update(bytes); }
  bool Finish(std::string* digest) override {
    BYTE md[32];
    DWORD n = sizeof md;
    // A digest of any length other than SHA-256's 32 bytes counts as failure.
    ok_ = ok_ && CryptGetHashParam(hash_.get(), HP_HASHVAL, md, &n, 0) && n == sizeof md;
    if (ok_) digest->assign(reinterpret_cast<char*>(md), n);
    return ok_;
  }

 private:
  Provider provider_;
  // Declared after provider_, so it is built from the context that was already acquired, and it is
  // destroyed before that context.
  Hash hash_{provider_.get()};
  bool ok_ = true;
};

class CryptoApiCrypto : public ReleaseCrypto {
 public:
  std::unique_ptr<Sha256> NewSha256() override {
    auto sha = std::make_unique<CryptoApiSha256>();
    // Null when no SHA-256 hash object could be created.
    if (!sha->Usable()) return nullptr;
    return sha;
  }

  SignatureCheck Verify(const std::string& public_key_pem, std::string_view message,
                        std::string_view signature) override {
    Provider provider;
    if (!provider.get()) return SignatureCheck::kUnavailable;
    Hash hash(provider.get());
    if (!hash.get()) return SignatureCheck::kUnavailable;

    // The first call, with a null buffer, asks for the DER size, and the second fills it;
    // CRYPT_STRING_BASE64HEADER expects the BEGIN/END lines that NormalizePublicKey writes.
    DWORD der_size = 0;
    if (!CryptStringToBinaryA(public_key_pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &der_size, nullptr,
                              nullptr))
      return SignatureCheck::kKeyRejected;
    std::string der(der_size, '\0');
    if (!CryptStringToBinaryA(public_key_pem.c_str(), 0, CRYPT_STRING_BASE64HEADER,
                              reinterpret_cast<BYTE*>(&der[0]), &der_size, nullptr, nullptr))
      return SignatureCheck::kKeyRejected;
    CERT_PUBLIC_KEY_INFO* info = nullptr;
    DWORD info_size = 0;
    // CRYPT_DECODE_ALLOC_FLAG makes CryptoAPI allocate info, which is released with LocalFree
    // whether or not the import succeeds.
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, reinterpret_cast<const BYTE*>(der.data()),
                             der_size, CRYPT_DECODE_ALLOC_FLAG, nullptr, &info, &info_size))
      return SignatureCheck::kKeyRejected;
    HCRYPTKEY key = 0;
    // Only the RSA algorithm OID is imported; any other OID, or none at all, means kKeyRejected.
    const bool imported =
        std::string(info->Algorithm.pszObjId ? info->Algorithm.pszObjId : "") == szOID_RSA_RSA &&
        CryptImportPublicKeyInfo(provider.get(), X509_ASN_ENCODING, info, &key);
    LocalFree(info);
    if (!imported) return SignatureCheck::kKeyRejected;
    DWORD bits = 0;
    DWORD bits_size = sizeof bits;
    // Keys shorter than kMinUpdateKeyBits are rejected, and the imported key is destroyed on every
    // path.
    if (!CryptGetKeyParam(key, KP_KEYLEN, reinterpret_cast<BYTE*>(&bits), &bits_size, 0) ||
        bits < static_cast<DWORD>(kMinUpdateKeyBits)) {
      CryptDestroyKey(key);
      return SignatureCheck::kKeyRejected;
    }

    std::string reversed(signature.rbegin(), signature.rend());
    const bool good = hash.Update(message) &&
                      CryptVerifySignatureA(hash.get(), reinterpret_cast<const BYTE*>(reversed.data()),
                                            static_cast<DWORD>(reversed.size()), key, nullptr, 0);
    CryptDestroyKey(key);
    // A failed hash update also gives kBad, not kUnavailable.
    return good ? SignatureCheck::kGood : SignatureCheck::kBad;
  }
};

}  // namespace

std::unique_ptr<ReleaseCrypto> NewPlatformReleaseCrypto() { return std::make_unique<CryptoApiCrypto>(); }

// The maker's side (keys and signatures) is built natively only.
std::unique_ptr<ReleaseSigner> NewPlatformReleaseSigner() { return nullptr; }
