// ReleaseCrypto is what checking a release needs of the system's
// cryptography: SHA-256 and the RSA signature check (PKCS #1 v1.5 with
// SHA-256). OpenSSL's libcrypto natively, CryptoAPI on Windows.
#ifndef QX_UPDATE_RELEASE_CRYPTO_H_
#define QX_UPDATE_RELEASE_CRYPTO_H_

#include <memory>
#include <string>
#include <string_view>

// The smallest RSA key trusted to sign a release.
inline constexpr int kMinUpdateKeyBits = 3072;

// A SHA-256 digest being computed.
class Sha256 {
 public:
  virtual ~Sha256() = default;
  // False when the provider failed; the digest is then of no use.
  virtual bool Update(std::string_view bytes) = 0;
  // The 32 bytes of the digest; false when the provider failed.
  virtual bool Finish(std::string* digest) = 0;
};

enum class SignatureCheck {
  kGood,         // the key signed exactly this message
  kBad,          // it did not
  kKeyRejected,  // the key is no RSA public key of kMinUpdateKeyBits or more
  kUnavailable,  // the system cannot check signatures
};

class ReleaseCrypto {
 public:
  virtual ~ReleaseCrypto() = default;
  // Null when the system has no SHA-256.
  virtual std::unique_ptr<Sha256> NewSha256() = 0;
  // public_key_pem: "-----BEGIN PUBLIC KEY-----" ... as openssl pkey -pubout
  // writes it. signature: as RSA gives it, most significant byte first.
  virtual SignatureCheck Verify(const std::string& public_key_pem, std::string_view message,
                                std::string_view signature) = 0;
};

// The platform's: libcrypto natively, CryptoAPI on Windows.
std::unique_ptr<ReleaseCrypto> NewPlatformReleaseCrypto();

// The maker's side, where the platform has it (natively): key pairs, the
// files that keep them, and signatures. Null from NewPlatformReleaseSigner
// where it has not.
class ReleaseSigner {
 public:
  virtual ~ReleaseSigner() = default;
  // A new RSA key pair of bits: the private key as PKCS #8 PEM, the public
  // key as SubjectPublicKeyInfo PEM (what openssl genpkey and pkey -pubout
  // write). False with a reason.
  virtual bool GenerateKey(int bits, std::string* private_pem, std::string* public_pem,
                           std::string* error) = 0;
  // Writes a new file, never replacing one: the private key readable and
  // writable by its owner alone, a public key readable by all. False with
  // a reason (also when path exists), and then no file is left.
  virtual bool WriteNewKeyFile(const std::string& path, std::string_view pem, bool is_private,
                               std::string* error) = 0;
  // Reads a private key file, refusing one that others than its owner may
  // read or change. False with a reason.
  virtual bool ReadPrivateKeyFile(const std::string& path, std::string* pem, std::string* error) = 0;
  // The signature of message by the PEM private key.
  virtual bool Sign(const std::string& private_pem, std::string_view message, std::string* signature,
                    std::string* error) = 0;
};

std::unique_ptr<ReleaseSigner> NewPlatformReleaseSigner();

#endif  // QX_UPDATE_RELEASE_CRYPTO_H_
