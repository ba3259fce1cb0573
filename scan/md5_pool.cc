#include "scan/md5_pool.h"

#include <algorithm>
#include <system_error>

namespace {

// Files read ahead of the walk per worker: enough that a worker never waits
// for the walk to list more, few enough that a text is taken soon after its
// file was read.
constexpr size_t kWindowPerWorker = 64;

}  // namespace

Md5Pool::Md5Pool(Env* env, uint64_t limit, int workers, std::function<bool()> stopped)
    : env_(env),
      limit_(limit),
      window_(kWindowPerWorker * static_cast<size_t>(std::max(workers, 1))),
      stopped_(std::move(stopped)) {
  // A worker the system will not start leaves its share to the others, and
  // in the end to the walk, which reads whatever no worker has taken up.
  try {
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { WorkerLoop(); });
  } catch (const std::system_error&) {
  }
}

Md5Pool::~Md5Pool() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    ending_ = true;
  }
  work_cv_.notify_all();
  for (std::thread& t : workers_) t.join();
}

int Md5Pool::WorkersFor(int threads) {
  if (threads == 1) return 0;
  if (threads > 1) return threads - 1;
  int processors = static_cast<int>(std::thread::hardware_concurrency());
  return std::max(processors - 1, 1);
}

void Md5Pool::QueueFront(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  std::vector<std::shared_ptr<Job>> jobs;
  jobs.reserve(paths.size());
  for (const std::string& path : paths) {
    auto job = std::make_shared<Job>();
    job->path = path;
    jobs.push_back(std::move(job));
  }
  bool wake;
  {
    std::lock_guard<std::mutex> lock(mu_);
    queue_.insert(queue_.begin(), jobs.begin(), jobs.end());
    taken_up_ = 0;
    wake = idle_workers_ > 0;
  }
  if (wake) work_cv_.notify_all();
}

std::shared_ptr<Md5Pool::Job> Md5Pool::NextQueued(bool for_worker) {
  if (for_worker && ahead_ >= window_) return nullptr;
  for (; taken_up_ < queue_.size(); ++taken_up_) {
    if (queue_[taken_up_]->state == State::kQueued) return queue_[taken_up_];
  }
  return nullptr;
}

void Md5Pool::Read(const std::shared_ptr<Job>& job, std::unique_lock<std::mutex>* lock) {
  job->state = State::kReading;
  ++ahead_;
  lock->unlock();
  std::string text;
  Md5Check check = Md5TextWithin(env_, job->path, limit_, &text);
  lock->lock();
  job->check = check;
  job->text = std::move(text);
  job->state = State::kDone;
  if (walk_waiting_) done_cv_.notify_one();
}

void Md5Pool::WorkerLoop() {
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
    Read(job, &lock);
  }
}

void Md5Pool::PopFront(std::unique_lock<std::mutex>* lock) {
  if (queue_.front()->state != State::kQueued) --ahead_;
  queue_.pop_front();
  if (taken_up_ > 0) --taken_up_;
  // Idle workers are woken once half the window is free again, not for
  // every text taken: a wake-up per file would cost more than small files
  // take to read.
  bool wake = idle_workers_ > 0 && ahead_ <= window_ / 2;
  lock->unlock();
  if (wake) work_cv_.notify_all();
}

Md5Check Md5Pool::Take(const std::string& path, std::string* text) {
  std::unique_lock<std::mutex> lock(mu_);
  if (queue_.empty() || queue_.front()->path != path) {
    lock.unlock();
    return Md5TextWithin(env_, path, limit_, text);
  }
  std::shared_ptr<Job> first = queue_.front();
  while (first->state != State::kDone) {
    if (first->state == State::kQueued) {
      Read(first, &lock);
      break;
    }
    // A worker is reading it: meanwhile read a later file rather than idle
    // (a large file may take a worker as long as many small ones), unless
    // the scan is stopping.
    std::shared_ptr<Job> other;
    if (!(stopped_ && stopped_())) other = NextQueued(false);
    if (other) {
      Read(other, &lock);
      continue;
    }
    walk_waiting_ = true;
    done_cv_.wait(lock);
    walk_waiting_ = false;
  }
  PopFront(&lock);
  *text = std::move(first->text);
  return first->check;
}

void Md5Pool::Skip(const std::string& path) {
  std::unique_lock<std::mutex> lock(mu_);
  // A worker reading it holds the job and drops it when done.
  if (!queue_.empty() && queue_.front()->path == path) PopFront(&lock);
}
