// WebUpdate replaces the threat database with a newer one from the maker's
// web server: it compares the published version with the installed one,
// downloads the new database beside the old, checks that it loads, puts it
// in place and records its version. It runs on the update worker thread.
#ifndef QX_UPDATE_WEB_UPDATE_H_
#define QX_UPDATE_WEB_UPDATE_H_

#include <string>

class Env;
class UpdateObserver;
class UpdateSite;

// How a run ended.
enum class UpdateOutcome {
  kUpToDate,        // nothing newer published
  kUpdated,         // the new database is in place
  kNoDownloadFile,  // ~vizuz.dat could not be created; nothing changed
  kStopped,         // the user stopped it; nothing changed
  kFailed,          // no connection, a failed request or transfer, a short
                    // download, one that is no database, or one that could
                    // not be put in place; nothing changed
};

class WebUpdate {
 public:
  // folder: the program folder, with its trailing separator. None of the
  // objects is owned.
  WebUpdate(Env* env, std::string folder, UpdateSite* site, UpdateObserver* observer);

  // The whole update, telling the observer as it goes; every outcome but
  // kStopped ends with the observer's SendDone.
  UpdateOutcome Run();

 private:
  UpdateOutcome Fail();
  // Whether the downloaded file decodes and loads as a threat database.
  bool LoadsAsDatabase(const std::string& path);

  Env* env_;
  std::string folder_;
  UpdateSite* site_;
  UpdateObserver* observer_;
};

#endif  // QX_UPDATE_WEB_UPDATE_H_
