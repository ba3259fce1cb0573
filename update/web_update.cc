#include "update/web_update.h"

#include <memory>
#include <string_view>
#include <utility>

#include "base/env.h"
#include "db/threat_database.h"
#include "scan/path_variables.h"
#include "update/installed_version.h"
#include "update/update_observer.h"
#include "update/update_site.h"
#include "update/version_number.h"

namespace {

// The transfer buffer: both resources are read in pieces of this size.
constexpr size_t kChunk = 4096;

}  // namespace

WebUpdate::WebUpdate(Env* env, std::string folder, UpdateSite* site, UpdateObserver* observer)
    : env_(env), folder_(std::move(folder)), site_(site), observer_(observer) {}

UpdateOutcome WebUpdate::Fail() {
  observer_->SendDone(1, 2);
  return UpdateOutcome::kFailed;
}

bool WebUpdate::LoadsAsDatabase(const std::string& path) {
  // A scratch database with an empty folder table: the check is whether the
  // file decodes and parses, not where its items point on this machine.
  FolderMap no_folders;
  CThreatDatabase scratch(&no_folders);
  return scratch.LoadFile(path) == 1;
}

UpdateOutcome WebUpdate::Run() {
  const uint32_t installed = ReadInstalledVersion(env_, folder_);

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

  observer_->ShowStatus(UpdateStatus::kDownloading);
  std::unique_ptr<SiteResource> download = site_->Open(kDatabaseDownloadPath);
  if (!download) return Fail();
  uint32_t size = 0;
  if (!download->AnnouncedSize(&size) || size == 0xFFFFFFFFu) return Fail();
  observer_->SetProgressRange(size);

  const std::string download_path = folder_ + kDownloadFileName;
  std::unique_ptr<WritableFile> file = env_->NewWritableFile(download_path);
  if (!file) {
    download.reset();
    observer_->SendDone(1, 1);
    return UpdateOutcome::kNoDownloadFile;
  }

  // Streamed to disk piece by piece; the partial file stays when stopped.
  uint32_t total = 0;
  bool written = true;
  while (download->Read(buf, sizeof buf, &got) && got > 0) {
    total += static_cast<uint32_t>(got);
    if (!file->Append(std::string_view(buf, got))) {
      written = false;
      break;
    }
    observer_->SetProgressPos(total);
    if (observer_->StopRequested()) return UpdateOutcome::kStopped;
  }
  written = file->Close() && written;
  file.reset();
  if (!written || total != size) return Fail();

  // The old database goes only for a whole new one that loads, and in one
  // step: at every moment vizuz.dat is one database or the other.
  if (!LoadsAsDatabase(download_path)) return Fail();
  if (!env_->RenameReplacing(download_path, folder_ + kDatabaseFileName)) return Fail();
  // The database is in place; a version that cannot be recorded only makes
  // the next update fetch it again.
  WriteInstalledVersion(env_, folder_, published);

  observer_->Inform(UpdateNotice::kUpdated);
  observer_->PostDone(total, size);
  download.reset();
  observer_->SendDone(1, 1);
  return UpdateOutcome::kUpdated;
}
