/*
 * Turns a manifest and a downloaded database into a ReleaseVerdict and the text shown for it.
 * CheckReleaseManifest runs first: it parses, confirms that checking is possible, looks for a
 * trusted key whose signature holds, and requires a newer version. After the download, HashFile
 * supplies the size and digest that CheckReleaseDownload compares with that manifest.
 */
#include "update/release_check.h"

#include <memory>

#include "base/env.h"
#include "update/release_crypto.h"

const char* ReleaseRefusalText(ReleaseVerdict verdict) {
  switch (verdict) {
    case ReleaseVerdict::kAccepted:
      return "";
    case ReleaseVerdict::kMissing:
      return "The update was refused: the server offers no signed manifest for the new database. "
             "Your database is unchanged.";
    case ReleaseVerdict::kMalformed:
      return "The update was refused: the signed manifest of the new database is damaged. "
             "Your database is unchanged.";
    case ReleaseVerdict::kCannotVerify:
      return "The update cannot be verified: this system offers no SHA-256 signature check. "
             "Your database is unchanged.";
    case ReleaseVerdict::kUntrusted:
      return "The update was refused: the new database is not signed by a trusted key. "
             "Your database is unchanged.";
    case ReleaseVerdict::kNotNewer:
      return "The update was refused: the signed database is not newer than the installed one. "
             "Your database is unchanged.";
    case ReleaseVerdict::kSizeMismatch:
      return "The update was refused: the downloaded database is not of the size its signature names. "
             "Your database is unchanged.";
    case ReleaseVerdict::kHashMismatch:
      return "The update was refused: the downloaded database is not the one its signature names. "
             "Your database is unchanged.";
  }
  return "";
}

std::string ReleaseRefusalMessage(ReleaseVerdict verdict, const ReleaseTrust& trust) {
  std::string text = ReleaseRefusalText(verdict);
  if (verdict == ReleaseVerdict::kUntrusted && !trust.description.empty())
    text += " Trusted: " + trust.description + ".";
  return text;
}

ReleaseVerdict CheckReleaseManifest(const std::string* text, uint32_t installed, const ReleaseTrust& trust,
                                    ReleaseManifest* manifest, std::string* detail) {
  detail->clear();
  // Null means the server had no manifest. An empty text is different: it fails parsing as
  // kMalformed.
  if (!text) {
    *detail = "no manifest";
    return ReleaseVerdict::kMissing;
  }
  // Parsing comes before the cryptography check, so a damaged manifest is kMalformed even where
  // nothing could be verified. ParseReleaseManifest fills *detail itself.
  if (!ParseReleaseManifest(*text, manifest, detail)) return ReleaseVerdict::kMalformed;
  // A Sha256 is created only to show that the provider exists, and is dropped at once.
  if (!trust.crypto || !trust.crypto->NewSha256()) {
    *detail = "no SHA-256 provider";
    return ReleaseVerdict::kCannotVerify;
  }
  bool signed_by_trusted = false;
  // Keys are tried in order until one verifies. kKeyRejected and kBad move on to the next key, but
  // kUnavailable ends the whole check.
  for (const std::string& key : trust.keys) {
    const SignatureCheck check = trust.crypto->Verify(key, manifest->signed_text, manifest->signature);
    if (check == SignatureCheck::kUnavailable) {
      *detail = "no signature check";
      return ReleaseVerdict::kCannotVerify;
    }
    if (check == SignatureCheck::kGood) {
      signed_by_trusted = true;
      break;
    }
  }
  if (!signed_by_trusted) {
    *detail = trust.keys.empty() ? "no trusted key" : "the signature is not of a trusted key";
    return ReleaseVerdict::kUntrusted;
  }
  // Versions compare unsigned, as the installed one always has.
  if (manifest->version <= installed) {
    *detail = "version " + std::to_string(manifest->version) + " is not above the installed " +
              std::to_string(installed);
    return ReleaseVerdict::kNotNewer;
  }
  return ReleaseVerdict::kAccepted;
}

ReleaseVerdict CheckReleaseDownload(const ReleaseManifest& manifest, uint64_t size, std::string_view digest) {
  // Size is compared before the digest, so a download one byte short is kSizeMismatch whatever its
  // hash.
  if (size != manifest.size) return ReleaseVerdict::kSizeMismatch;
  // Parsing guarantees the manifest's sha256 is lower-case hex, and HexOf writes lower case, so
  // equal digests compare equal as strings.
  if (HexOf(digest) != manifest.sha256) return ReleaseVerdict::kHashMismatch;
  return ReleaseVerdict::kAccepted;
}

bool HashFile(Env* env, const std::string& path, ReleaseCrypto* crypto, std::string* digest, uint64_t* size) {
  std::unique_ptr<SequentialFile> file = env->OpenSequential(path);
  // Without both a file and a provider, nothing is read. *size is reset only after that, so on a
  // later false it may hold a partial count.
  std::unique_ptr<Sha256> sha = crypto ? crypto->NewSha256() : nullptr;
  if (!file || !sha) return false;
  *size = 0;
  char buf[16384];
  for (;;) {
    size_t got = 0;
    if (!file->Read(sizeof buf, buf, &got)) return false;
    if (got == 0) break;
    *size += got;
    if (!sha->Update(std::string_view(buf, got))) return false;
  }
  return sha->Finish(digest);
}
