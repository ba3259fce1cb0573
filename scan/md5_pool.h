// Md5Pool reads the files of the folder walk for their MD5 texts on worker
// threads, ahead of the walk, which takes the texts back in its own order.
#ifndef QX_SCAN_MD5_POOL_H_
#define QX_SCAN_MD5_POOL_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scan/md5.h"

class Env;

// The queue holds the files listed but not yet checked, in walk order. The
// walk is depth first, so the files of a folder just listed come before every
// file queued earlier. Workers read the first files of the queue not yet
// taken up, no more than a window of texts ahead of the walk; the walk takes
// the first file's text, reading it itself when no worker has started it yet
// (and reading a later one meanwhile when a worker has).
class Md5Pool {
 public:
  // Starts the workers; stopped() is polled before each file a worker
  // takes up, and once it is true no further file is started.
  Md5Pool(Env* env, uint64_t limit, int workers, std::function<bool()> stopped);
  // Lets each worker finish the file in its hands and joins them.
  ~Md5Pool();
  Md5Pool(const Md5Pool&) = delete;
  Md5Pool& operator=(const Md5Pool&) = delete;

  // The files of a folder, in walk order, ahead of every file still queued.
  void QueueFront(const std::vector<std::string>& paths);

  // The text of the first queued file, which must be path (otherwise the
  // file is read here and the queue left alone); as Md5TextWithin.
  Md5Check Take(const std::string& path, std::string* text);
  // Passes over the first queued file, if it is path, without its text.
  void Skip(const std::string& path);

  // Workers for a scan: `threads` counts the scan thread too; 0 gives one
  // worker per processor beyond the first, and at least one.
  static int WorkersFor(int threads);

 private:
  enum class State { kQueued, kReading, kDone };
  struct Job {
    std::string path;
    State state = State::kQueued;
    Md5Check check = Md5Check::kText;
    std::string text;
  };

  void WorkerLoop();
  // The first job in walk order not yet taken up, or null when none is
  // queued or, for a worker, a window's worth of texts is read ahead
  // already. The walk itself reads ahead only while it waits for a worker.
  std::shared_ptr<Job> NextQueued(bool for_worker);
  // Drops the first job, and releases the lock.
  void PopFront(std::unique_lock<std::mutex>* lock);
  // Reads the job's file with the lock released, then marks it done.
  void Read(const std::shared_ptr<Job>& job, std::unique_lock<std::mutex>* lock);

  Env* env_;
  const uint64_t limit_;
  const size_t window_;
  std::function<bool()> stopped_;

  std::mutex mu_;
  std::condition_variable work_cv_;  // workers: a job queued, or the end
  std::condition_variable done_cv_;  // the walk: a job done
  std::deque<std::shared_ptr<Job>> queue_;
  size_t ahead_ = 0;       // jobs taken up (read or being read), not yet taken back
  size_t taken_up_ = 0;    // every job before this place in the queue is taken up
  int idle_workers_ = 0;   // workers waiting on work_cv_
  bool walk_waiting_ = false;  // the walk waits on done_cv_
  bool ending_ = false;
  std::vector<std::thread> workers_;
};

#endif  // QX_SCAN_MD5_POOL_H_
