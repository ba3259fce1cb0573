#include "vault/quarantine_job.h"

#include <memory>
#include <utility>

#include "base/env.h"
#include "base/unique_name.h"
#include "db/item_kind.h"
#include "remedy/item_exists.h"
#include "remedy/protected_places.h"
#include "remedy/registry_items.h"
#include "remedy/remedy_host.h"
#include "remedy/removal_messages.h"
#include "vault/quarantine_file.h"
#include "vault/quarantine_path.h"
#include "vault/quarantine_progress.h"
#include "vault/registry_subtree.h"

namespace {

// A progress bar's range is an int: large files are shown in coarser steps.
struct ProgressScale {
  explicit ProgressScale(uint64_t total) {
    while ((total >> shift) > 0x7FFFFFFF) ++shift;
    high = static_cast<int>(total >> shift);
  }
  int Of(uint64_t done) const { return static_cast<int>(done >> shift); }
  int shift = 0;
  int high = 0;
};

// The finding kind whose protection a quarantine kind shares.
int FindingKindOf(int quarantine_kind) {
  switch (quarantine_kind) {
    case kQuarantineModule: return kKindObjectDll;
    case kQuarantineRegistryValue: return kKindRegistryValue;
    case kQuarantineRegistryKey: return kKindRegistryKey;
    default: return kKindFile;
  }
}

// Whether a folder on the way to path, or path itself, is a link or
// junction: what is written there would land somewhere else.
bool ThroughLink(Env* env, const std::string& path) {
  FileStat stat;
  for (size_t slash = path.find('\\', 3); slash != std::string::npos; slash = path.find('\\', slash + 1)) {
    if (env->Stat(path.substr(0, slash), &stat) && stat.link) return true;
  }
  return env->Stat(path, &stat) && stat.link;
}

}  // namespace

QuarantineJob::QuarantineJob(Env* env, RegistryStore* registry, RemedyHost* host, QuarantineProgress* progress,
                             std::string folder)
    : env_(env), registry_(registry), host_(host), progress_(progress), folder_(std::move(folder)) {}

bool QuarantineJob::QuarantineAll(std::vector<QuarantineRequest> items) {
  results_.clear();
  SortByQuarantineKind(&items);
  for (size_t i = 0; i < items.size(); ++i) {
    if (progress_->Cancelled()) return false;
    const std::string path(items[i].record.Path());
    QuarantineItemResult result;
    result.tag = items[i].tag;
    result.path = path;
    const ProtectionReason reason =
        protected_ != nullptr ? protected_->ReasonIdFor(FindingKindOf(items[i].record.kind), path) : ProtectionReason();
    if (reason.id != 0) {
      const std::string why = ReasonText(reason, host_);
      progress_->AddFailure(path + " (" + why + ")");
      result.state = QuarantineItemResult::kProtected;
      result.why = why;
      results_.push_back(result);
      continue;
    }
    why_.clear();
    // An item that is in the quarantine is done, whenever the cancel came;
    // one the cancel left where it was is no failure to report.
    const bool done = Quarantine(i, items.size(), items[i]);
    result.state = done ? QuarantineItemResult::kDone
                        : progress_->Cancelled() ? QuarantineItemResult::kCancelled : QuarantineItemResult::kFailed;
    result.why = done ? std::string() : why_;
    results_.push_back(result);
    if (done) {
      progress_->AddMoved(path);
    } else {
      if (progress_->Cancelled()) return false;
      progress_->AddFailure(path);
    }
  }
  return true;
}

bool QuarantineJob::RestoreAll(const std::vector<std::string>& files) {
  results_.clear();
  for (size_t i = 0; i < files.size(); ++i) {
    if (progress_->Cancelled()) return false;
    std::string item_path;
    why_.clear();
    const bool done = Restore(i, files.size(), files[i], &item_path);
    QuarantineItemResult result;
    result.tag = i;
    result.path = item_path;
    result.state = done ? QuarantineItemResult::kDone
                        : progress_->Cancelled() ? QuarantineItemResult::kCancelled : QuarantineItemResult::kFailed;
    result.why = done ? std::string() : why_;
    results_.push_back(result);
    if (done) {
      progress_->AddMoved(item_path);
    } else {
      // An item the cancel left in the quarantine is no failure to report.
      if (progress_->Cancelled()) return false;
      progress_->AddFailure(item_path.empty() ? files[i] : item_path);
    }
  }
  return true;
}

QuarantineJob::CopyResult QuarantineJob::Copy(SequentialFile* in, uint64_t total, WritableFile* out, size_t chunk,
                                              bool cancellable) {
  ProgressScale scale(total);
  progress_->SetRange(scale.high);
  uint64_t copied = 0;
  int shown = -1;
  std::string buffer(chunk, '\0');
  for (;;) {
    size_t got = 0;
    if (!in->Read(chunk, &buffer[0], &got)) return CopyResult::kFailed;
    if (got == 0) break;
    if (!out->Append(std::string_view(buffer.data(), got))) return CopyResult::kFailed;
    copied += got;
    // Moves too small for the bar to show are not sent across threads.
    int pos = scale.Of(copied);
    if (shown < 0 || pos - shown >= scale.high / 512 + 1) {
      progress_->SetPos(pos);
      shown = pos;
    }
    if (cancellable && progress_->Cancelled()) return CopyResult::kCancelled;
  }
  progress_->SetPos(scale.Of(copied));
  return CopyResult::kDone;
}

bool QuarantineJob::Quarantine(size_t index, size_t count, const QuarantineRequest& request) {
  const QuarantineItem& item = request.record;
  progress_->ShowItem(std::string(item.Path()), index, count);
  std::string uuid = NewUuidText();
  if (uuid.empty()) return false;
  std::string quarantine_file = folder_ + uuid + ".dat";
  switch (item.kind) {
    case kQuarantineModule: {
      std::string path(item.Path());
      host_->UnregisterModule(path);
      // Once unregistered, the module goes in whatever a cancel says: giving
      // it back would wait for the registration helper a second time.
      if (QuarantineFile(item, quarantine_file, false)) return true;
      // The module stays where it was: leave it registered as it was too.
      host_->RegisterModule(path);
      return false;
    }
    case kQuarantineFile:
      return QuarantineFile(item, quarantine_file, true);
    case kQuarantineRegistryValue:
      return QuarantineRegistryValue(request, quarantine_file);
    case kQuarantineRegistryKey:
      return QuarantineRegistryKey(item, quarantine_file);
    default:
      return true;  // nothing is done for other kinds
  }
}

bool QuarantineJob::QuarantineFile(const QuarantineItem& item, const std::string& quarantine_file,
                                   bool cancellable) {
  const std::string path(item.Path());
  std::unique_ptr<WritableFile> out = env_->NewWritableFile(quarantine_file);
  if (!out) {  // the item stays where it is
    why_ = "the quarantine file could not be made";
    return false;
  }
  // Any failure before the original is deleted takes the quarantine file
  // away again and leaves the original as it was.
  auto abandon = [&] {
    if (why_.empty()) why_ = "the item could not be copied into the quarantine";
    out.reset();
    env_->RemoveFile(quarantine_file);
    return false;
  };
  if (!out->Append(QuarantineFileImage(item))) return abandon();
  std::unique_ptr<SequentialFile> in = env_->OpenShared(path);
  if (!in) {
    why_ = "the item could not be read";
    return abandon();
  }
  uint64_t size = 0;
  env_->GetFileSize(path, &size);
  if (Copy(in.get(), size, out.get(), kQuarantineChunk, cancellable) != CopyResult::kDone) return abandon();
  // The copy is complete and on disk before the original goes.
  if (!out->Close()) return abandon();
  in.reset();
  uint32_t error = 0;
  // An original still in use stays where it is (with its copy in the
  // quarantine); it is not recorded for deletion at the next start. The
  // delete's own answer decides: a later look may be refused.
  if (env_->RemoveFile(path, &error) || MeansNothingThere(error)) return true;
  why_ = "the item could not be deleted after its copy: " + host_->ErrorText(error);
  return false;
}

bool QuarantineJob::QuarantineRegistryValue(const QuarantineRequest& request, const std::string& quarantine_file) {
  const QuarantineItem& item = request.record;
  const RegistryValueName value = ValueWithNameSize(item.Path(), request.value_name_size);
  uint32_t type = 0;
  std::string data;
  // A value that cannot be read could never be put back: it stays.
  if (!ReadRegistryValue(registry_, value, &type, &data)) {
    why_ = "the value could not be read";
    return false;
  }
  // Nor is one copied that could not be deleted after.
  if (!MayChangeKey(value.key)) return false;
  std::unique_ptr<WritableFile> out = env_->NewWritableFile(quarantine_file);
  if (!out) {
    why_ = "the quarantine file could not be made";
    return false;
  }
  if (!out->Append(QuarantineFileImage(item, RegistryValuePayload(type, data, value.name))) || !out->Close()) {
    out.reset();
    env_->RemoveFile(quarantine_file);
    return false;
  }
  uint32_t error = 0;
  DeleteRegistryValue(registry_, host_, value, &error);  // shows the system's "Error" text when refused
  if (error == 0 || error == kErrorFileNotFound) return true;
  why_ = RefusalText(registry_, host_, error);
  return false;
}

bool QuarantineJob::MayChangeKey(const std::string& key_path) {
  RegKey key = 0;
  const uint32_t error = OpenKeyPath(registry_, key_path, KeyAccess::kWrite, &key);
  if (error == 0) {
    registry_->Close(key);
    return true;
  }
  why_ = RefusalText(registry_, host_, error);
  return false;
}

bool QuarantineJob::QuarantineRegistryKey(const QuarantineItem& item, const std::string& quarantine_file) {
  const std::string path(item.Path());
  // A path that names a whole hive is never deleted, so never quarantined.
  if (!NamesKeyBelowHive(registry_, path)) {
    why_ = "a whole hive is never quarantined";
    return false;
  }
  // The whole subtree goes into the file, or the key stays: a key too large
  // to keep, or one that cannot be read whole, is never deleted.
  std::string subtree;
  switch (SaveRegistrySubtree(registry_, path, kMaxKeySubtreeBytes, &subtree)) {
    case SubtreeSave::kOk:
      break;
    case SubtreeSave::kTooLarge:
      why_ = "the key is too large to keep in the quarantine";
      return false;
    case SubtreeSave::kIncomplete:
      why_ = "the key could not be read whole";
      return false;
  }
  if (!MayChangeKey(path)) return false;
  std::unique_ptr<WritableFile> out = env_->NewWritableFile(quarantine_file);
  if (!out) {
    why_ = "the quarantine file could not be made";
    return false;
  }
  if (!out->Append(QuarantineFileImage(item, subtree)) || !out->Close()) {
    out.reset();
    env_->RemoveFile(quarantine_file);
    return false;
  }
  const uint32_t error = DeleteRegistryKey(registry_, path);
  if (error == 0 || error == kErrorFileNotFound) return true;
  why_ = RefusalText(registry_, host_, error);
  return false;
}

bool QuarantineJob::Restore(size_t index, size_t count, const std::string& quarantine_file,
                            std::string* item_path) {
  std::unique_ptr<SequentialFile> in = env_->OpenShared(quarantine_file);
  if (!in) return false;
  std::string head;
  if (!ReadUpTo(in.get(), kQuarantinePayloadOffset, &head)) return false;
  QuarantineItem item;
  std::string_view no_payload;
  // A file of another version is never restored (and stays).
  if (ParseQuarantineFile(head, &item, &no_payload) != QuarantineFileStatus::kOk) {
    why_ = "not a quarantine file of this version";
    return false;
  }
  *item_path = std::string(item.Path());
  progress_->ShowItem(*item_path, index, count);
  // A record cut short, or one that points elsewhere than a plain place of
  // its kind, is never followed.
  if (IsDamagedQuarantineItem(item)) {
    why_ = "the quarantine file is damaged";
    return false;
  }

  uint64_t size = 0;
  env_->GetFileSize(quarantine_file, &size);
  const uint64_t left = size > head.size() ? size - head.size() : 0;
  bool restored = false;
  switch (item.kind) {
    case kQuarantineModule:
    case kQuarantineFile:
      restored = RestoreFile(item, in.get(), left);
      break;
    case kQuarantineRegistryValue:
      restored = RestoreRegistryValue(item, in.get(), left);
      break;
    case kQuarantineRegistryKey:
      restored = RestoreRegistryKey(item, in.get(), left);
      break;
    default:
      break;
  }
  in.reset();
  // Only an item that is back gives up its quarantine file.
  if (restored) env_->RemoveFile(quarantine_file);
  return restored;
}

bool QuarantineJob::RestoreFile(const QuarantineItem& item, SequentialFile* in, uint64_t left) {
  const std::string path(item.Path());
  const size_t slash = path.rfind('\\');
  if (slash == std::string::npos || ThroughLink(env_, path)) {
    why_ = "a link is at its place or on the way to it";
    return false;
  }
  // Whatever is at the path now is the user's: it is replaced only when
  // the user says so, and a folder never.
  FileStat stat;
  const bool taken = env_->Stat(path, &stat);
  if (taken && stat.folder) {
    why_ = "a folder is at its place";
    return false;
  }
  if (taken && !host_->Confirm(host_->Text(kIdsReplaceQuestion, path.substr(slash + 1)), host_->Text(kIdsAppCaption))) {
    why_ = "a file is at its place: both it and the quarantined item are kept";
    return false;
  }
  // The copy is made beside the item and takes its name only once whole.
  const std::string uuid = NewUuidText();
  if (uuid.empty()) return false;
  const std::string temp = path.substr(0, slash + 1) + uuid + ".tmp";
  std::unique_ptr<WritableFile> out = env_->NewWritableFile(temp);
  if (!out) {
    why_ = "its folder is gone, or no file can be made there";
    return false;
  }
  // A cancel stops the copy at its next chunk: the item stays in the
  // quarantine and no part of it is left at its place.
  bool ok = Copy(in, left, out.get(), kRestoreChunk, true) == CopyResult::kDone;
  ok = out->Close() && ok;
  out.reset();
  // Without the user's word only a free name is taken, even if a file
  // appeared there meanwhile.
  if (ok) ok = taken ? env_->RenameReplacing(temp, path) : env_->RenameNoReplace(temp, path);
  if (!ok) {
    why_ = "the item could not be written back";
    // The quarantine file still holds the item: no half copy is left.
    env_->RemoveFile(temp);
    return false;
  }
  if (item.kind == kQuarantineModule) host_->RegisterModule(path);
  return true;
}

bool QuarantineJob::RestoreRegistryValue(const QuarantineItem& item, SequentialFile* in, uint64_t left) {
  std::string payload;
  if (left > 0x7FFFFFFF || !ReadUpTo(in, static_cast<size_t>(left), &payload)) return false;
  uint32_t type = 0;
  std::string data;
  size_t name_size = 0;
  // Without a whole payload there is no type or data to put back.
  if (ReadRegistryValuePayload(payload, &type, &data, &name_size) != ValuePayloadStatus::kOk) {
    why_ = "the quarantine file holds no whole value";
    return false;
  }
  if (WriteRegistryValue(registry_, ValueWithNameSize(item.Path(), name_size), type, data)) return true;
  why_ = "the value could not be written";
  return false;
}

bool QuarantineJob::RestoreRegistryKey(const QuarantineItem& item, SequentialFile* in, uint64_t left) {
  const std::string path(item.Path());
  // Files written before subtrees were kept hold the path alone: the key
  // comes back empty, as it always did.
  if (left == 0) return CreateRegistryKey(registry_, path);
  std::string payload;
  if (left > kMaxKeySubtreeBytes || !ReadUpTo(in, static_cast<size_t>(left), &payload)) return false;
  return RestoreRegistrySubtree(registry_, path, payload) == SubtreeRestore::kOk;
}
