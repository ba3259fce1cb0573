/*
 * Dispatches the quellix-db verbs to a Command that reads and writes files through the default
 * Env. build and ignore-build turn JSON sources into encoded images, dump and ignore-dump turn
 * images back into indented JSON, and keygen, sign and verify handle the release signature over a
 * database. Every failure goes through Refuse, which appends one line to the error text and yields
 * the refused exit code, so each command stops at its first problem. The library folder is handed
 * to every encode and decode call, so the codec libraries are bound from one place. RunQuellixDb
 * matches the verb and argument count and otherwise falls back to the usage text with the usage
 * exit code.
 */
#include "tools/quellix_db/quellix_db.h"

#include <memory>

#include "base/env.h"
#include "base/json.h"
#include "db/payload_reader.h"
#include "db/payload_writer.h"
#include "tools/quellix_db/db_source.h"
#include "update/release_check.h"
#include "update/release_crypto.h"
#include "update/release_manifest.h"
#include "update/update_keys.h"
#include "vault/ignore_list.h"

namespace {

// Goes to the output for a lone --help or -h, and to the error text with kExitUsage for any
// argument list that no verb accepts.
constexpr char kUsage[] =
    "usage: quellix-db build SOURCE.json OUT.dat | dump IN.dat | "
    "ignore-build SOURCE.json OUT.dat | ignore-dump IN.dat | "
    "keygen PRIVATE.pem PUBLIC.pem | sign --key PRIVATE.pem --version N vizuz.dat [--out FILE] | "
    "verify --key PUBLIC.pem vizuz.dat vizuz.sig\n";

// The folder part of a path, separator kept; "" for a bare name.
std::string FolderOf(const std::string& path) {
  // Either separator counts, whichever comes last: "out/db\\vizuz.dat" gives "out/db\\", so a
  // default manifest lands beside the database.
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A plain decimal from 1 to kMaxManifestVersion.
bool ParseVersionArgument(const std::string& text, uint64_t* version) {
  // Ten digits at most keeps the running value well inside 64 bits before the range check; a
  // leading zero is refused, so "0" and "007" both fail.
  if (text.empty() || text.size() > 10 || text[0] == '0') return false;
  *version = 0;
  for (char c : text) {
    // A sign, a space or any other non-digit refuses the whole text, e.g. "+5" or "5 ".
    if (c < '0' || c > '9') return false;
    *version = *version * 10 + static_cast<uint64_t>(c - '0');
  }
  // Zero cannot reach this point because a leading '0' was refused, so only the upper bound is
  // left to check.
  return *version <= kMaxManifestVersion;
}

// Holds the output and error texts it appends to, the folder from which the codec libraries are
// bound, and the Env taken from Env::Default(); each public method carries out one command.
class Command {
 public:
  Command(std::string* out, std::string* err, const std::string& library_folder)
      : out_(out), err_(err), library_folder_(library_folder), env_(Env::Default()) {}

  // Builds "quellix-db: FILE: WHY", or "quellix-db: WHY" when file is empty, and returns
  // kExitRefused, so callers can return its result directly.
  int Refuse(const std::string& file, const std::string& why) {
    std::string line = "quellix-db: " + (file.empty() ? std::string() : file + ": ") + why;
    // One line, whatever the reason's text holds.
    for (char& c : line)
      if (c == '\n' || c == '\r') c = ' ';
    *err_ += line + "\n";
    return kExitRefused;
  }

  // On failure the reason has already been reported through Refuse and its exit code is left in
  // *rc, so callers return *rc unchanged.
  bool ReadSource(const std::string& file, JsonValue* source, int* rc) {
    std::string text, error;
    if (!env_->ReadFileToString(file, &text)) {
      *rc = Refuse(file, "cannot read the file");
      return false;
    }
    if (!ParseJson(text, source, &error)) {
      *rc = Refuse(file, error);
      return false;
    }
    return true;
  }

  // Source, then payload, then payload bytes, then encoded image; the file is written only after
  // every step has succeeded, so a refused build never writes OUT.
  int Build(const std::string& source_file, const std::string& out_file) {
    JsonValue source;
    int rc;
    if (!ReadSource(source_file, &source, &rc)) return rc;
    Payload payload;
    std::string error, image;
    if (!PayloadFromSource(source, &payload, &error)) return Refuse(source_file, error);
    // Encoding errors are charged to the output file, since by this point the source has been
    // accepted.
    if (!EncodeDatabaseImage(WritePayload(payload), &image, &error, library_folder_))
      return Refuse(out_file, "cannot encode: " + error);
    if (!env_->WriteFileAtomically(out_file, image)) return Refuse(out_file, "cannot write the file");
    return kExitOk;
  }

  // Reverses Build: it decodes with the library folder's codec, parses the payload and checks
  // record numbers before printing the JSON with two-space indentation and a final newline.
  int Dump(const std::string& in_file) {
    std::string image, payload_bytes, error;
    if (!env_->ReadFileToString(in_file, &image)) return Refuse(in_file, "cannot read the file");
    if (!DecodeDatabaseImage(image, &payload_bytes, &error, library_folder_))
      return Refuse(in_file, "cannot decode (wrong key or damaged file): " + error);
    Payload payload;
    if (!ReadPayload(payload_bytes, &payload, &error))
      return Refuse(in_file, "damaged payload: " + error);
    // A payload that parses can still hold record numbers that name no threat; PayloadFromSource
    // refuses those as well, so a dump that passes here can be built again.
    if (!CheckRecordNumbers(payload, &error)) return Refuse(in_file, error);
    *out_ += WriteJson(PayloadToSource(payload), 2) + "\n";
    return kExitOk;
  }

  // Entries are inserted in source order and saved once; a refused source writes nothing.
  int IgnoreBuild(const std::string& source_file, const std::string& out_file) {
    JsonValue source;
    int rc;
    if (!ReadSource(source_file, &source, &rc)) return rc;
    std::vector<IgnoreEntry> entries;
    std::string error;
    if (!IgnoreEntriesFromSource(source, &entries, &error)) return Refuse(source_file, error);
    // The program's own list writes the file.
    CIgnoreList list(env_, out_file, library_folder_);
    for (const IgnoreEntry& e : entries) list.insert(e);
    if (!list.save()) return Refuse(out_file, "cannot write the file");
    return kExitOk;
  }

  // A new RSA key pair for signing releases; an existing file is never
  // overwritten (a lost private key cannot be made again), and the private
  // key is readable and writable by its owner alone.
  int Keygen(const std::string& private_file, const std::string& public_file) {
    // A build without a platform signer gets null here, and keygen is refused before any file is
    // looked at.
    std::unique_ptr<ReleaseSigner> signer = NewPlatformReleaseSigner();
    if (!signer) return Refuse("", "keygen is not in this build: use the native quellix-db");
    // Both files are checked before the key is made, so an existing public file stops the command
    // before any private key is written.
    for (const std::string* f : {&private_file, &public_file})
      if (env_->FileExists(*f)) return Refuse(*f, "already exists; not overwritten");
    std::string private_pem, public_pem, error;
    if (!signer->GenerateKey(kMinUpdateKeyBits, &private_pem, &public_pem, &error)) return Refuse("", error);
    // The third argument is true for the private key file and false for the public one.
    if (!signer->WriteNewKeyFile(private_file, private_pem, true, &error)) return Refuse(private_file, error);
    if (!signer->WriteNewKeyFile(public_file, public_pem, false, &error)) {
      // A pair or nothing: the private key made a moment ago goes again.
      env_->RemoveFile(private_file);
      return Refuse(public_file, error);
    }
    return kExitOk;
  }

  // Writes the signed manifest of a database that decodes and parses.
  int Sign(const std::string& key_file, const std::string& version_text, const std::string& db_file,
           std::string out_file) {
    // Checks run from cheapest to costliest: the signer, the version text, the key, and then the
    // database, which must decode, parse and pass the record-number check as in Dump.
    std::unique_ptr<ReleaseSigner> signer = NewPlatformReleaseSigner();
    if (!signer) return Refuse("", "sign is not in this build: use the native quellix-db");
    uint64_t version = 0;
    if (!ParseVersionArgument(version_text, &version))
      return Refuse("", "--version must be a number from 1 to " + std::to_string(kMaxManifestVersion));
    std::string key, image, payload_bytes, error;
    if (!signer->ReadPrivateKeyFile(key_file, &key, &error)) return Refuse(key_file, error);
    if (!env_->ReadFileToString(db_file, &image)) return Refuse(db_file, "cannot read the file");
    // The size bound is checked before the costlier decode.
    if (image.empty() || image.size() > kMaxDatabaseSize)
      return Refuse(db_file, "a database is 1 byte to " + std::to_string(kMaxDatabaseSize) + " bytes long");
    Payload payload;
    if (!DecodeDatabaseImage(image, &payload_bytes, &error, library_folder_) ||
        !ReadPayload(payload_bytes, &payload, &error) || !CheckRecordNumbers(payload, &error))
      return Refuse(db_file, "not a database the program loads: " + error);
    std::unique_ptr<ReleaseCrypto> crypto = NewPlatformReleaseCrypto();
    std::unique_ptr<Sha256> sha = crypto->NewSha256();
    std::string digest, signature;
    // The digest covers the encoded image as stored, not the decoded payload, so Verify can hash
    // the file as it lies on disk.
    if (!sha || !sha->Update(image) || !sha->Finish(&digest)) return Refuse("", "no SHA-256");
    // Version, byte count and hex digest together form the text that is signed and then written
    // with its signature.
    const std::string text = ManifestSignedText(static_cast<uint32_t>(version), image.size(), HexOf(digest));
    if (!signer->Sign(key, text, &signature, &error)) return Refuse(key_file, error);
    // Without --out the manifest goes beside the database: "rel\\vizuz.dat" gives "rel\\" followed
    // by kManifestFileName, while a bare file name gives just kManifestFileName.
    if (out_file.empty()) out_file = FolderOf(db_file) + kManifestFileName;
    if (!env_->WriteFileAtomically(out_file, FormatReleaseManifest(text, signature)))
      return Refuse(out_file, "cannot write the file");
    return kExitOk;
  }

  // Exit 0 only for a manifest that the key signed over exactly this file.
  int Verify(const std::string& key_file, const std::string& db_file, const std::string& sig_file) {
    // Checks the manifest against the given key first, then checks the file's size and hash
    // against what the manifest names; the one good-signature line is the only output.
    std::string key_text, key, manifest_text, error;
    if (!env_->ReadFileToString(key_file, &key_text)) return Refuse(key_file, "cannot read the file");
    // The normalized key becomes the only key in the ReleaseTrust below.
    if (!NormalizePublicKey(key_text, &key)) return Refuse(key_file, "not a public key");
    if (!env_->ReadFileToString(sig_file, &manifest_text)) return Refuse(sig_file, "cannot read the file");
    std::unique_ptr<ReleaseCrypto> crypto = NewPlatformReleaseCrypto();
    ReleaseManifest manifest;
    std::string detail;
    const ReleaseVerdict verdict = CheckReleaseManifest(&manifest_text, 0, ReleaseTrust{{key}, crypto.get()},
                                                        &manifest, &detail);
    if (verdict != ReleaseVerdict::kAccepted) return Refuse(sig_file, detail);
    std::string digest;
    uint64_t size = 0;
    // HashFile gives the SHA-256 and the byte count of the file as it is stored.
    if (!HashFile(env_, db_file, crypto.get(), &digest, &size)) return Refuse(db_file, "cannot read the file");
    // A size mismatch is reported on its own; every other verdict that is not accepted is reported
    // as a digest mismatch.
    switch (CheckReleaseDownload(manifest, size, digest)) {
      case ReleaseVerdict::kAccepted:
        break;
      case ReleaseVerdict::kSizeMismatch:
        return Refuse(db_file, "its size is not the one the manifest names");
      default:
        return Refuse(db_file, "its SHA-256 is not the one the manifest names");
    }
    *out_ += "good signature: version " + std::to_string(manifest.version) + ", " + std::to_string(size) +
             " bytes\n";
    return kExitOk;
  }

  // Unlike the kOk case alone would suggest, a list with blocks that do not decode is refused, so
  // a dump never prints a partial list.
  int IgnoreDump(const std::string& in_file) {
    std::string image;
    if (!env_->ReadFileToString(in_file, &image)) return Refuse(in_file, "cannot read the file");
    std::vector<IgnoreEntry> entries;
    size_t skipped = 0;
    switch (ReadIgnoreImage(image, &entries, library_folder_, &skipped)) {
      case IgnoreImageStatus::kOk:
        if (skipped != 0)
          return Refuse(in_file, "damaged: " + std::to_string(skipped) + " of its blocks do not decode (wrong key?)");
        break;
      case IgnoreImageStatus::kWrongVersion:
        return Refuse(in_file, "not an ignore list: its version is not 1.0");
      case IgnoreImageStatus::kCutShort:
        // The failing block is counted from one, after those read and those skipped: 3 entries and
        // 1 skipped names block 5.
        return Refuse(in_file, "damaged: block " + std::to_string(entries.size() + skipped + 1) +
                                   " is cut short or does not decode (wrong key?)");
      case IgnoreImageStatus::kCodecUnavailable:
        return Refuse(in_file, "the codec libraries cannot be loaded");
    }
    *out_ += WriteJson(IgnoreEntriesToSource(entries), 2) + "\n";
    return kExitOk;
  }

 private:
  // Commands only append to the caller's texts.
  std::string* out_;
  std::string* err_;
  std::string library_folder_;
  // Used for the command's own reads, writes, existence checks and removal.
  Env* env_;
};

}  // namespace

int RunQuellixDb(const std::vector<std::string>& args, std::string* out, std::string* err,
                 const std::string& library_folder) {
  // Fixed verbs match only their exact argument count, so "dump a b" falls through to the usage
  // text.
  Command command(out, err, library_folder);
  const std::string verb = args.empty() ? std::string() : args[0];
  if (args.size() == 3 && verb == "build") return command.Build(args[1], args[2]);
  if (args.size() == 2 && verb == "dump") return command.Dump(args[1]);
  if (args.size() == 3 && verb == "ignore-build") return command.IgnoreBuild(args[1], args[2]);
  if (args.size() == 2 && verb == "ignore-dump") return command.IgnoreDump(args[1]);
  if (args.size() == 3 && verb == "keygen") return command.Keygen(args[1], args[2]);
  if (verb == "sign" || verb == "verify") {
    // Options in any order, then the files.
    std::string key, version, out_file;
    std::vector<std::string> files;
    bool ok = true;
    // The loop stops at the first bad argument; ok then stays false, and the usage text follows.
    for (size_t i = 1; i < args.size() && ok; ++i) {
      // --key serves both verbs, while --version and --out belong only to sign; for verify they
      // count as unknown arguments.
      std::string* option = args[i] == "--key" ? &key
                            : args[i] == "--version" && verb == "sign" ? &version
                            : args[i] == "--out" && verb == "sign"     ? &out_file
                                                                       : nullptr;
      if (!option) {
        // An unknown argument that starts with "--" spoils the parse, and anything else is a file:
        // "sign --key k.pem --version 3 vizuz.dat" leaves one file.
        ok = args[i].rfind("--", 0) != 0;
        files.push_back(args[i]);
      } else if (i + 1 < args.size() && option->empty()) {
        *option = args[++i];
      } else {
        // A missing value or a repeated option ends the parse, e.g. a second --key after a
        // non-empty first one.
        ok = false;
      }
    }
    // --out may be left out, in which case Sign places the manifest beside the database.
    if (ok && verb == "sign" && !key.empty() && !version.empty() && files.size() == 1)
      return command.Sign(key, version, files[0], out_file);
    if (ok && verb == "verify" && !key.empty() && files.size() == 2) return command.Verify(key, files[0], files[1]);
  }
  // Help is recognized only when it stands alone; it goes to the output with exit 0.
  if (args.size() == 1 && (verb == "--help" || verb == "-h")) {
    *out += kUsage;
    return kExitOk;
  }
  *err += kUsage;
  return kExitUsage;
}
