#include "update/web_update.h"

#include <memory>
#include <string_view>
#include <utility>

#include "base/env.h"
#include "db/path_variables.h"
#include "db/threat_database.h"
#include "update/installed_version.h"
#include "update/release_crypto.h"
#include "update/update_observer.h"
#include "update/update_site.h"
#include "update/version_number.h"

namespace {

// The transfer buffer: every resource is read in pieces of this size.
constexpr size_t kChunk = 4096;

}  // namespace

WebUpdate::WebUpdate(Env* env, std::string folder, UpdateSite* site, UpdateObserver* observer, ReleaseTrust trust)
    : env_(env),
      folder_(std::move(folder)),
      site_(site),
      observer_(observer),
      trust_(std::move(trust)),
      download_name_(kDownloadFileName),
      shipped_version_(ShippedDatabaseVersion()) {}

UpdateOutcome WebUpdate::Fail() {
  observer_->SendDone(1, 2);
  return UpdateOutcome::kFailed;
}

UpdateOutcome WebUpdate::Refuse(ReleaseVerdict verdict) {
  observer_->Refuse(verdict, ReleaseRefusalMessage(verdict, trust_));
  observer_->SendDone(1, 1);
  return UpdateOutcome::kRefused;
}

bool WebUpdate::LoadsAsDatabase(const std::string& path) {
  // A scratch database with an empty folder table: the check is whether the
  // file decodes and parses, not where its items point on this machine.
  FolderMap no_folders;
  CThreatDatabase scratch(&no_folders);
  return scratch.LoadFile(path, "", env_) == 1;
}

bool WebUpdate::FetchManifest(std::unique_ptr<std::string>* text) {
  text->reset();
  std::unique_ptr<SiteResource> resource = site_->Open(kManifestPath);
  if (!resource) return true;
  auto body = std::make_unique<std::string>();
  char buf[kChunk];
  size_t got = 0;
  // One byte past the limit is enough to know it is too long.
  while (body->size() <= kMaxManifestSize) {
    if (!resource->Read(buf, sizeof buf, &got)) return false;
    if (got == 0) break;
    body->append(buf, got);
  }
  *text = std::move(body);
  return true;
}

bool WebUpdate::Replace(const std::string& download, const ReleaseManifest& manifest) {
  const std::string database = folder_ + kDatabaseFileName;
  // The old database is kept aside until the new one is seen in its place.
  const std::string kept = folder_ + download_name_ + ".old";
  std::string old_bytes;
  const bool had_old = env_->ReadFileToString(database, &old_bytes);
  if (had_old && !env_->WriteFileAtomically(kept, old_bytes)) return false;
  std::string().swap(old_bytes);
  if (!env_->RenameReplacing(download, database)) {
    if (had_old) env_->RemoveFile(kept);
    return false;
  }
  // What now stands as vizuz.dat must be what was verified, byte for byte.
  std::string digest;
  uint64_t size = 0;
  if (HashFile(env_, database, trust_.crypto, &digest, &size) &&
      CheckReleaseDownload(manifest, size, digest) == ReleaseVerdict::kAccepted) {
    if (had_old) env_->RemoveFile(kept);
    return true;
  }
  if (had_old) env_->RenameReplacing(kept, database);
  else env_->RemoveFile(database);
  return false;
}

UpdateOutcome WebUpdate::Run() {
  const uint32_t installed = InstalledVersion(env_, folder_, shipped_version_);

  observer_->ShowStatus(UpdateStatus::kConnecting);
  if (!site_->OpenSession()) return Fail();

  observer_->ShowStatus(UpdateStatus::kRequesting);
  std::unique_ptr<SiteResource> page = site_->Open(kVersionPagePath);
  if (!page) return Fail();
  if (observer_->StopRequested()) return UpdateOutcome::kStopped;

  char buf[kChunk];
  size_t got = 0;
  if (!page->Read(buf, sizeof buf, &got)) return Fail();
  page.reset();
  const uint32_t published = ParseVersionNumber(std::string_view(buf, got));
  if (observer_->StopRequested()) return UpdateOutcome::kStopped;

  if (!IsNewerVersion(published, installed)) {
    observer_->Inform(UpdateNotice::kUpToDate);
    observer_->SendDone(1, 1);
    return UpdateOutcome::kUpToDate;
  }

  // The version page only says that something may be newer: the signed
  // manifest says what, before anything is downloaded.
  std::unique_ptr<std::string> manifest_text;
  if (!FetchManifest(&manifest_text)) return Fail();
  ReleaseManifest manifest;
  std::string detail;
  const ReleaseVerdict verdict = CheckReleaseManifest(manifest_text.get(), installed, trust_, &manifest, &detail);
  if (verdict != ReleaseVerdict::kAccepted) return Refuse(verdict);
  std::unique_ptr<Sha256> sha = trust_.crypto->NewSha256();
  if (!sha) return Refuse(ReleaseVerdict::kCannotVerify);
  if (observer_->StopRequested()) return UpdateOutcome::kStopped;

  observer_->ShowStatus(UpdateStatus::kDownloading);
  std::unique_ptr<SiteResource> download = site_->Open(kDatabaseDownloadPath);
  if (!download) return Fail();
  uint32_t size = 0;
  if (!download->AnnouncedSize(&size) || size == 0xFFFFFFFFu || size > kMaxDatabaseSize) return Fail();
  // A database of another size than the signed one is not fetched at all.
  if (size != manifest.size) return Refuse(ReleaseVerdict::kSizeMismatch);
  observer_->SetProgressRange(size);

  const std::string download_path = folder_ + download_name_;
  std::unique_ptr<WritableFile> file = env_->NewWritableFile(download_path);
  if (!file) {
    download.reset();
    observer_->SendDone(1, 1);
    return UpdateOutcome::kNoDownloadFile;
  }
  // From here every way out but the replacement removes the download.
  auto discard = [&] {
    if (file) file->Close();
    file.reset();
    env_->RemoveFile(download_path);
  };

  // Streamed to disk and hashed piece by piece; no more than was announced.
  uint32_t total = 0;
  bool written = true;
  while (download->Read(buf, sizeof buf, &got) && got > 0) {
    if (got > size - total) {
      written = false;  // a longer stream than announced is a failed download
      break;
    }
    total += static_cast<uint32_t>(got);
    if (!file->Append(std::string_view(buf, got)) || !sha->Update(std::string_view(buf, got))) {
      written = false;
      break;
    }
    observer_->SetProgressPos(total);
    if (observer_->StopRequested()) {
      discard();
      return UpdateOutcome::kStopped;
    }
  }
  written = file->Close() && written;
  file.reset();
  std::string digest;
  if (!written || total != size || !sha->Finish(&digest)) {
    discard();
    return Fail();
  }
  const ReleaseVerdict got_verdict = CheckReleaseDownload(manifest, total, digest);
  if (got_verdict != ReleaseVerdict::kAccepted) {
    discard();
    return Refuse(got_verdict);
  }
  if (!LoadsAsDatabase(download_path)) {
    discard();
    return Fail();
  }
  if (!observer_->BeginReplace()) {
    discard();
    return UpdateOutcome::kStopped;
  }
  const bool replaced = Replace(download_path, manifest);
  observer_->EndReplace(replaced);
  if (!replaced) {
    discard();
    return Fail();
  }
  // The database is in place; a version that cannot be recorded only makes
  // the next update fetch it again. The signed version is recorded, never
  // the page's.
  WriteInstalledVersion(env_, folder_, manifest.version);

  observer_->Inform(UpdateNotice::kUpdated);
  observer_->PostDone(total, size);
  download.reset();
  observer_->SendDone(1, 1);
  return UpdateOutcome::kUpdated;
}
