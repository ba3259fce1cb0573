// UpdateObserver is how the web update asks and tells its front end (the
// update dialog, or a console): the status line, the progress of the
// download, the messages to the user and how it ended, whether the user
// asked it to stop, and when the installed database changes.
#ifndef QX_UPDATE_UPDATE_OBSERVER_H_
#define QX_UPDATE_UPDATE_OBSERVER_H_

#include <cstdint>
#include <string>

#include "update/release_check.h"

// The steps the status line names and the news the user is told, by name:
// the program puts each in its own words (its string table).
enum class UpdateStatus { kConnecting, kRequesting, kDownloading };
enum class UpdateNotice {
  kUpToDate,
  kUpdated,
  kAnotherUpdateRunning,  // another update holds the machine's update lock
};

class UpdateObserver {
 public:
  virtual ~UpdateObserver() = default;
  // The status line's new step.
  virtual void ShowStatus(UpdateStatus status) = 0;
  // The download's announced size, then the bytes received so far.
  virtual void SetProgressRange(uint32_t size) = 0;
  virtual void SetProgressPos(uint32_t pos) = 0;
  // A message to the user, answered before the update goes on.
  virtual void Inform(UpdateNotice notice) = 0;
  // The update was refused and nothing changed: a warning to the user
  // (message, which says why), answered before the update goes on.
  virtual void Refuse(ReleaseVerdict verdict, const std::string& message) = 0;
  // The end of the work: equal numbers mean it ended normally (the database
  // replaced, up to date, or refused with a message), unequal a failure of
  // the connection or the download. PostDone does not wait; SendDone does.
  virtual void PostDone(uint32_t first, uint32_t second) = 0;
  virtual void SendDone(uint32_t first, uint32_t second) = 0;
  // Whether the user has asked the update to stop.
  virtual bool StopRequested() = 0;
  // Before the verified database replaces the installed one: false when the
  // user has asked to stop (the update then undoes its download); after
  // true the replacement is no longer stopped, and EndReplace follows with
  // whether vizuz.dat changed.
  virtual bool BeginReplace() = 0;
  virtual void EndReplace(bool replaced) = 0;
};

#endif  // QX_UPDATE_UPDATE_OBSERVER_H_
