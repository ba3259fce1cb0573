// WebUpdate replaces the threat database with a newer one from the maker's
// web server: it compares the published version with the installed one,
// checks the release's signed manifest, downloads the new database beside
// the old, checks its size, SHA-256 and that it loads, puts it in place and
// records the manifest's version. It runs on the update worker thread.
#ifndef QX_UPDATE_WEB_UPDATE_H_
#define QX_UPDATE_WEB_UPDATE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "update/release_check.h"

class Env;
class UpdateObserver;
class UpdateSite;

// How a run ended.
enum class UpdateOutcome {
  kUpToDate,        // nothing newer published
  kUpdated,         // the new database is in place
  kNoDownloadFile,  // the download file could not be created; nothing changed
  kRefused,         // the release did not verify; nothing changed
  kStopped,         // the user stopped it; nothing changed
  kFailed,          // no connection, a failed request or transfer, a short
                    // download, one that is no database, or one that could
                    // not be put in place; nothing changed
};

class WebUpdate {
 public:
  // folder: the program folder, with its trailing separator. trust: the
  // keys and cryptography releases are checked with. None of the objects is
  // owned.
  WebUpdate(Env* env, std::string folder, UpdateSite* site, UpdateObserver* observer, ReleaseTrust trust);

  // The name, in the program folder, this update downloads to; its own, so
  // that no other update writes it (kDownloadFileName unless set).
  void set_download_name(std::string name) { download_name_ = std::move(name); }

  // The version of the database the program shipped with, the installed
  // one while no update has recorded another (ShippedDatabaseVersion()
  // unless set).
  void set_shipped_version(uint32_t version) { shipped_version_ = version; }

  // The whole update, telling the observer as it goes; every outcome but
  // kStopped ends with the observer's SendDone.
  UpdateOutcome Run();

 private:
  UpdateOutcome Fail();
  UpdateOutcome Refuse(ReleaseVerdict verdict);
  // Reads the manifest; false when the transfer failed. *text is null when
  // the server has none.
  bool FetchManifest(std::unique_ptr<std::string>* text);
  // Whether the downloaded file decodes and loads as a threat database.
  bool LoadsAsDatabase(const std::string& path);
  // Puts the verified download in place of vizuz.dat, then checks what
  // vizuz.dat now holds and puts the old database back when it is not what
  // was verified. False with vizuz.dat as it was.
  bool Replace(const std::string& download, const ReleaseManifest& manifest);

  Env* env_;
  std::string folder_;
  UpdateSite* site_;
  UpdateObserver* observer_;
  ReleaseTrust trust_;
  std::string download_name_;
  uint32_t shipped_version_;
};

#endif  // QX_UPDATE_WEB_UPDATE_H_
