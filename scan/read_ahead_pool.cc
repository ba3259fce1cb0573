#include "scan/read_ahead_pool.h"

#include <algorithm>
#include <system_error>

namespace {

// Jobs taken up ahead of the walk per worker: enough that a worker never
// waits for the walk while another holds a large file, few enough that a
// listing or a text is taken soon after it was read.
constexpr size_t kWindowPerWorker = 256;

}  // namespace

ReadAheadPool::ReadAheadPool(Env* env, DirectorySource* directories, uint64_t limit, int workers,
                             WantsText wants_text, std::function<bool()> stopped)
    : env_(env),
      directories_(directories),
      limit_(limit),
      window_(kWindowPerWorker * static_cast<size_t>(std::max(workers, 1))),
      wants_text_(std::move(wants_text)),
      stopped_(std::move(stopped)) {
  // A worker the system will not start leaves its share to the others, and
  // in the end to the walk, which does whatever no worker has taken up.
  try {
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { WorkerLoop(); });
  } catch (const std::system_error&) {
  }
}

ReadAheadPool::~ReadAheadPool() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    ending_ = true;
  }
  work_cv_.notify_all();
  for (std::thread& t : workers_) t.join();
}

int ReadAheadPool::WorkersFor(int threads) {
  if (threads == 1) return 0;
  if (threads > 1) return threads - 1;
  int processors = static_cast<int>(std::thread::hardware_concurrency());
  return std::max(processors - 1, 1);
}

// The same rules as the walk's: "." and ".." are passed over, a sub-folder
// is entered unless it is a link, and a file is read only when the check
// will want its text.
void ReadAheadPool::ListFolder(Job* job) {
  job->listed = directories_->List(job->path, &job->entries);
  job->queued.assign(job->entries.size(), false);
  if (!job->listed) return;
  for (size_t i = 0; i < job->entries.size(); ++i) {
    const DirEntry& entry = job->entries[i];
    if (entry.name == "." || entry.name == "..") continue;
    if (entry.directory && entry.link) continue;
    std::string path = JoinPath(job->path, entry.name);
    if (!entry.directory) {
      if (!wants_text_(path, entry)) continue;
      job->queued[i] = true;
    }
    auto child = std::make_shared<Job>();
    child->path = std::move(path);
    child->folder = entry.directory;
    job->children.push_back(std::move(child));
  }
}

void ReadAheadPool::Insert(Queue::iterator at, std::vector<std::shared_ptr<Job>>* jobs) {
  for (std::shared_ptr<Job>& job : *jobs) {
    Job* raw = job.get();
    raw->place = queue_.insert(at, std::move(job));
  }
  jobs->clear();
}

std::shared_ptr<ReadAheadPool::Job> ReadAheadPool::NextQueued(bool for_worker) {
  if (for_worker && ahead_ >= window_) return nullptr;
  // Every job before the first one still queued is taken up, and no more
  // than the window and the walk's own are: the search stays short.
  for (const std::shared_ptr<Job>& job : queue_) {
    if (job->state == State::kQueued) return job;
  }
  return nullptr;
}

void ReadAheadPool::Run(const std::shared_ptr<Job>& job, std::unique_lock<std::mutex>* lock) {
  job->state = State::kTakenUp;
  ++ahead_;
  lock->unlock();
  std::string text;
  Md5Check check = Md5Check::kText;
  if (job->folder) {
    ListFolder(job.get());
  } else {
    check = Md5TextWithin(env_, job->path, limit_, &text);
  }
  lock->lock();
  bool more = false;
  if (job->folder) {
    // A folder job leaves the queue only once it is done, so its place holds.
    more = !job->children.empty();
    Insert(std::next(job->place), &job->children);
  } else {
    job->check = check;
    job->text = std::move(text);
  }
  job->state = State::kDone;
  if (walk_waiting_) done_cv_.notify_one();
  if (more && idle_workers_ > 0) work_cv_.notify_all();
}

void ReadAheadPool::WorkerLoop() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    std::shared_ptr<Job> job;
    ++idle_workers_;
    work_cv_.wait(lock, [&] {
      if (ending_) return true;
      if (stopped_ && stopped_()) return false;
      job = NextQueued(true);
      return job != nullptr;
    });
    --idle_workers_;
    if (ending_) return;
    Run(job, &lock);
  }
}

void ReadAheadPool::Finish(const std::shared_ptr<Job>& first, std::unique_lock<std::mutex>* lock) {
  while (first->state != State::kDone) {
    if (first->state == State::kQueued) {
      Run(first, lock);
      break;
    }
    // A worker has it: meanwhile do a later job rather than idle (a large
    // file may take a worker as long as many small ones), unless the scan
    // is stopping.
    std::shared_ptr<Job> other;
    if (!(stopped_ && stopped_())) other = NextQueued(false);
    if (other) {
      Run(other, lock);
      continue;
    }
    walk_waiting_ = true;
    done_cv_.wait(*lock);
    walk_waiting_ = false;
  }
}

void ReadAheadPool::PopFront(std::unique_lock<std::mutex>* lock) {
  if (queue_.front()->state != State::kQueued) --ahead_;
  queue_.pop_front();
  // Idle workers are woken once half the window is free again, not for
  // every job taken back: a wake-up per file would cost more than small
  // files take to read.
  bool wake = idle_workers_ > 0 && ahead_ <= window_ / 2;
  lock->unlock();
  if (wake) work_cv_.notify_all();
}

bool ReadAheadPool::List(const std::string& folder, std::vector<DirEntry>* entries, std::vector<bool>* queued) {
  std::unique_lock<std::mutex> lock(mu_);
  if (queue_.empty() || !queue_.front()->folder || queue_.front()->path != folder) {
    // A root of the walk: listed here, its entries ahead of everything queued.
    lock.unlock();
    Job job;
    job.path = folder;
    ListFolder(&job);
    lock.lock();
    bool more = !job.children.empty();
    Insert(queue_.begin(), &job.children);
    bool wake = more && idle_workers_ > 0;
    lock.unlock();
    if (wake) work_cv_.notify_all();
    *entries = std::move(job.entries);
    *queued = std::move(job.queued);
    return job.listed;
  }
  std::shared_ptr<Job> first = queue_.front();
  Finish(first, &lock);
  PopFront(&lock);
  *entries = std::move(first->entries);
  *queued = std::move(first->queued);
  return first->listed;
}

Md5Check ReadAheadPool::Take(const std::string& path, std::string* text) {
  std::unique_lock<std::mutex> lock(mu_);
  if (queue_.empty() || queue_.front()->folder || queue_.front()->path != path) {
    lock.unlock();
    return Md5TextWithin(env_, path, limit_, text);
  }
  std::shared_ptr<Job> first = queue_.front();
  Finish(first, &lock);
  PopFront(&lock);
  *text = std::move(first->text);
  return first->check;
}

void ReadAheadPool::Skip(const std::string& path) {
  std::unique_lock<std::mutex> lock(mu_);
  // A worker reading it holds the job and drops it when done.
  if (!queue_.empty() && !queue_.front()->folder && queue_.front()->path == path) PopFront(&lock);
}
