// The decisions that let a downloaded database replace the installed one:
// a manifest signed by a trusted key, a version newer than the installed
// one, and a download of exactly the size and SHA-256 the manifest names.
#ifndef QX_UPDATE_RELEASE_CHECK_H_
#define QX_UPDATE_RELEASE_CHECK_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "update/release_manifest.h"

class Env;
class ReleaseCrypto;

enum class ReleaseVerdict {
  kAccepted,
  kMissing,        // no manifest on the server
  kMalformed,      // a manifest that does not parse
  kCannotVerify,   // the system has no SHA-256 or signature check
  kUntrusted,      // signed by no trusted key (or not signed at all)
  kNotNewer,       // the signed version is not above the installed one
  kSizeMismatch,   // the download's size is not the manifest's
  kHashMismatch,   // the download's SHA-256 is not the manifest's
};

// What the user is told when an update is refused for verdict.
const char* ReleaseRefusalText(ReleaseVerdict verdict);

// The keys and the cryptography a release is checked with.
struct ReleaseTrust {
  std::vector<std::string> keys;  // PEM public keys
  ReleaseCrypto* crypto = nullptr;
  // Which keys those are, in words (empty: not said).
  std::string description = std::string();
};

// The whole refusal for verdict: its text, and for a release signed by no
// trusted key which keys are trusted, so that a missing key shows.
std::string ReleaseRefusalMessage(ReleaseVerdict verdict, const ReleaseTrust& trust);

// Checks the manifest text (null: the server had none) before anything is
// downloaded; on kAccepted *manifest holds it. *detail says more for a log
// or a tool.
ReleaseVerdict CheckReleaseManifest(const std::string* text, uint32_t installed, const ReleaseTrust& trust,
                                    ReleaseManifest* manifest, std::string* detail);

// Checks a download of size bytes with the SHA-256 digest (32 bytes).
ReleaseVerdict CheckReleaseDownload(const ReleaseManifest& manifest, uint64_t size, std::string_view digest);

// The SHA-256 digest and size of a file, read through env; false when it
// cannot be read or the provider fails.
bool HashFile(Env* env, const std::string& path, ReleaseCrypto* crypto, std::string* digest, uint64_t* size);

#endif  // QX_UPDATE_RELEASE_CHECK_H_
