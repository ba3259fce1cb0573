#include "tools/quellix_db/quellix_db.h"

#include "base/env.h"
#include "base/json.h"
#include "db/payload_reader.h"
#include "db/payload_writer.h"
#include "tools/quellix_db/db_source.h"
#include "vault/ignore_list.h"

namespace {

constexpr char kUsage[] =
    "usage: quellix-db build SOURCE.json OUT.dat | dump IN.dat | "
    "ignore-build SOURCE.json OUT.dat | ignore-dump IN.dat\n";

class Command {
 public:
  Command(std::string* out, std::string* err, const std::string& library_folder)
      : out_(out), err_(err), library_folder_(library_folder), env_(Env::Default()) {}

  int Refuse(const std::string& file, const std::string& why) {
    std::string line = "quellix-db: " + (file.empty() ? std::string() : file + ": ") + why;
    // One line, whatever the reason's text holds.
    for (char& c : line)
      if (c == '\n' || c == '\r') c = ' ';
    *err_ += line + "\n";
    return kExitRefused;
  }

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

  int Build(const std::string& source_file, const std::string& out_file) {
    JsonValue source;
    int rc;
    if (!ReadSource(source_file, &source, &rc)) return rc;
    Payload payload;
    std::string error, image;
    if (!PayloadFromSource(source, &payload, &error)) return Refuse(source_file, error);
    if (!EncodeDatabaseImage(WritePayload(payload), &image, &error, library_folder_))
      return Refuse(out_file, "cannot encode: " + error);
    if (!env_->WriteFileAtomically(out_file, image)) return Refuse(out_file, "cannot write the file");
    return kExitOk;
  }

  int Dump(const std::string& in_file) {
    std::string image, payload_bytes, error;
    if (!env_->ReadFileToString(in_file, &image)) return Refuse(in_file, "cannot read the file");
    if (!DecodeDatabaseImage(image, &payload_bytes, &error, library_folder_))
      return Refuse(in_file, "cannot decode (wrong key or damaged file): " + error);
    Payload payload;
    if (!ReadPayload(payload_bytes, &payload, &error))
      return Refuse(in_file, "damaged payload: " + error);
    if (!CheckRecordNumbers(payload, &error)) return Refuse(in_file, error);
    *out_ += WriteJson(PayloadToSource(payload), 2) + "\n";
    return kExitOk;
  }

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
        return Refuse(in_file, "damaged: block " + std::to_string(entries.size() + skipped + 1) +
                                   " is cut short or does not decode (wrong key?)");
      case IgnoreImageStatus::kCodecUnavailable:
        return Refuse(in_file, "the codec libraries cannot be loaded");
    }
    *out_ += WriteJson(IgnoreEntriesToSource(entries), 2) + "\n";
    return kExitOk;
  }

 private:
  std::string* out_;
  std::string* err_;
  std::string library_folder_;
  Env* env_;
};

}  // namespace

int RunQuellixDb(const std::vector<std::string>& args, std::string* out, std::string* err,
                 const std::string& library_folder) {
  Command command(out, err, library_folder);
  const std::string verb = args.empty() ? std::string() : args[0];
  if (args.size() == 3 && verb == "build") return command.Build(args[1], args[2]);
  if (args.size() == 2 && verb == "dump") return command.Dump(args[1]);
  if (args.size() == 3 && verb == "ignore-build") return command.IgnoreBuild(args[1], args[2]);
  if (args.size() == 2 && verb == "ignore-dump") return command.IgnoreDump(args[1]);
  if (args.size() == 1 && (verb == "--help" || verb == "-h")) {
    *out += kUsage;
    return kExitOk;
  }
  *err += kUsage;
  return kExitUsage;
}
