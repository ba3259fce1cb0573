#include "scan/md5_pool.h"

#include <algorithm>

namespace {

// Files read ahead of the walk per worker: enough that a worker never waits
// for the walk to list more, few enough that a text is taken soon after its
// file was read.
constexpr size_t kWindowPerWorker = 16;

}  // namespace

Md5Pool::Md5Pool(Env* env, uint64_t limit, int workers, std::function<bool()> stopped)
    : env_(env),
      limit_(limit),
      window_(kWindowPerWorker * static_cast<size_t>(std::max(workers, 1))),
      stopped_(std::move(stopped)) {
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { WorkerLoop(); });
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
  {
    std::lock_guard<std::mutex> lock(mu_);
    queue_.insert(queue_.begin(), jobs.begin(), jobs.end());
  }
  work_cv_.notify_all();
}

std::shared_ptr<Md5Pool::Job> Md5Pool::NextQueued() const {
  size_t n = std::min(queue_.size(), window_);
  for (size_t i = 0; i < n; ++i) {
    if (queue_[i]->state == State::kQueued) return queue_[i];
  }
  return nullptr;
}

void Md5Pool::Read(const std::shared_ptr<Job>& job, std::unique_lock<std::mutex>* lock) {
  job->state = State::kReading;
  lock->unlock();
  std::string text;
  Md5Check check = Md5TextWithin(env_, job->path, limit_, &text);
  lock->lock();
  job->check = check;
  job->text = std::move(text);
  job->state = State::kDone;
  done_cv_.notify_all();
}

void Md5Pool::WorkerLoop() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    std::shared_ptr<Job> job;
    work_cv_.wait(lock, [&] {
      if (ending_) return true;
      if (stopped_ && stopped_()) return false;
      job = NextQueued();
      return job != nullptr;
    });
    if (ending_) return;
    Read(job, &lock);
  }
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
    // A worker is reading it: meanwhile read a later file rather than idle.
    if (std::shared_ptr<Job> other = NextQueued()) {
      Read(other, &lock);
      continue;
    }
    done_cv_.wait(lock);
  }
  queue_.pop_front();
  lock.unlock();
  work_cv_.notify_all();  // the window moved on
  *text = std::move(first->text);
  return first->check;
}

void Md5Pool::Skip(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // A worker reading it holds the job and drops it when done.
    if (queue_.empty() || queue_.front()->path != path) return;
    queue_.pop_front();
  }
  work_cv_.notify_all();
}
