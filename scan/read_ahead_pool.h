// ReadAheadPool reads ahead of the folder walk on worker threads: the listings
// of the folders the walk will enter and the MD5 texts of their files.
#ifndef QX_SCAN_READ_AHEAD_POOL_H_
#define QX_SCAN_READ_AHEAD_POOL_H_

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scan/directory_source.h"
#include "scan/md5.h"

class Env;

// The queue holds, in walk order, the files to be read and the folders to be
// listed that the walk has not come to yet. The walk is depth first, so the
// entries of a folder go right after the folder's own place (at the front
// when the walk lists the folder itself). Workers take up the first jobs not
// yet taken up, no more than a window of jobs ahead of the walk; the walk
// takes the results back in its own order, doing a job itself when no worker
// has started it (and a later one meanwhile when a worker has). A folder is
// listed once, by whoever comes first; the walk sees the entries of that
// listing, in its order.
class ReadAheadPool {
 public:
  // Whether a file of a listed folder is to be read for its MD5 text; asked
  // on any thread, with the file's path and directory entry.
  using WantsText = std::function<bool(const std::string& path, const DirEntry& entry)>;

  // Starts the workers; stopped() is polled before each job a worker takes
  // up, and once it is true no further job is started.
  ReadAheadPool(Env* env, DirectorySource* directories, uint64_t limit, int workers, WantsText wants_text,
                std::function<bool()> stopped);
  // Lets each worker finish the job in its hands and joins them.
  ~ReadAheadPool();
  ReadAheadPool(const ReadAheadPool&) = delete;
  ReadAheadPool& operator=(const ReadAheadPool&) = delete;

  // The entries of a folder the walk enters, as DirectorySource::List gives
  // them, and which of its files the pool reads (queued[i]); false when the
  // folder cannot be listed.
  bool List(const std::string& folder, std::vector<DirEntry>* entries, std::vector<bool>* queued);

  // The text of a queued file, which must be the first job (otherwise the
  // file is read here and the queue left alone); as Md5TextWithin.
  Md5Check Take(const std::string& path, std::string* text);
  // Passes over the first job, if it is the file at path, without its text.
  void Skip(const std::string& path);

  // Workers for a scan: `threads` counts the scan thread too; 0 gives one
  // worker per processor beyond the first, and at least one.
  static int WorkersFor(int threads);

 private:
  enum class State { kQueued, kTakenUp, kDone };
  struct Job;
  using Queue = std::list<std::shared_ptr<Job>>;
  struct Job {
    std::string path;
    bool folder = false;
    State state = State::kQueued;
    Queue::iterator place;  // in the queue, while it is there
    // A file's text.
    Md5Check check = Md5Check::kText;
    std::string text;
    // A folder's listing.
    bool listed = false;
    std::vector<DirEntry> entries;
    std::vector<bool> queued;
    std::vector<std::shared_ptr<Job>> children;  // its files and sub-folders, in walk order
  };

  void WorkerLoop();
  // The first job in walk order not yet taken up, or null when none is
  // queued or, for a worker, a window's worth of jobs is taken up already.
  std::shared_ptr<Job> NextQueued(bool for_worker);
  // Does the job with the lock released, then marks it done; a folder's
  // files and sub-folders join the queue right after it.
  void Run(const std::shared_ptr<Job>& job, std::unique_lock<std::mutex>* lock);
  // Lists a folder and makes the jobs of its entries; no lock held.
  void ListFolder(Job* job);
  // Puts jobs into the queue before `at`.
  void Insert(Queue::iterator at, std::vector<std::shared_ptr<Job>>* jobs);
  // Waits for the first job to be done, doing other jobs meanwhile.
  void Finish(const std::shared_ptr<Job>& first, std::unique_lock<std::mutex>* lock);
  // Drops the first job, and releases the lock.
  void PopFront(std::unique_lock<std::mutex>* lock);

  Env* env_;
  DirectorySource* directories_;
  const uint64_t limit_;
  const size_t window_;
  WantsText wants_text_;
  std::function<bool()> stopped_;

  std::mutex mu_;
  std::condition_variable work_cv_;  // workers: a job queued, or the end
  std::condition_variable done_cv_;  // the walk: a job done
  Queue queue_;
  size_t ahead_ = 0;       // jobs taken up (being done or done), still queued
  int idle_workers_ = 0;   // workers waiting on work_cv_
  bool walk_waiting_ = false;  // the walk waits on done_cv_
  bool ending_ = false;
  std::vector<std::thread> workers_;
};

#endif  // QX_SCAN_READ_AHEAD_POOL_H_
