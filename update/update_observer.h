// UpdateObserver is how the web update tells its dialog what happens: the
// status line, the progress of the download, the messages to the user and
// how it ended, and whether the user asked it to stop.
#ifndef QX_UPDATE_UPDATE_OBSERVER_H_
#define QX_UPDATE_UPDATE_OBSERVER_H_

#include <cstdint>

// The steps the status line names and the news the user is told, by name:
// the program puts each in its own words (its string table).
enum class UpdateStatus { kConnecting, kRequesting, kDownloading };
enum class UpdateNotice { kUpToDate, kUpdated };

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
  // The end of the work: equal numbers mean success, unequal failure.
  // PostDone does not wait for the dialog; SendDone does.
  virtual void PostDone(uint32_t first, uint32_t second) = 0;
  virtual void SendDone(uint32_t first, uint32_t second) = 0;
  // Whether the user has asked the update to stop.
  virtual bool StopRequested() = 0;
};

#endif  // QX_UPDATE_UPDATE_OBSERVER_H_
