#include "scan/scan_lifetime.h"

#include <utility>

bool ScanLifetime::Start(std::unique_ptr<ScanWorker> worker) {
  // The old thread may still append to the list: it ends first.
  Retire();
  found_->clear();
  if (!worker->Start()) return false;
  worker_ = std::move(worker);
  return true;
}

void ScanLifetime::RequestStop() {
  if (worker_) worker_->RequestStop();
}

bool ScanLifetime::IsIdle() { return !worker_ || worker_->HasEnded(); }

void ScanLifetime::Retire() {
  if (!worker_) return;
  worker_->RequestStop();
  worker_->WaitForEnd();
  worker_.reset();
}
