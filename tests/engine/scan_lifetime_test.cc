// The owner of the scan thread over real scans on std::threads: a new start
// and a read of the results wait for the old scan thread, which may still be
// hashing a file after the stop request.
#include "scan/scan_lifetime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "scan/md5.h"
#include "scan/scan_driver.h"
#include "scan/scan_options.h"
#include "tests/engine/scan_test_util.h"

namespace {

using scantest::DbBuilder;
using scantest::Describe;
using scantest::HoldingEnv;
using scantest::ScratchFolder;
using scantest::TestPlatform;
using Strings = std::vector<std::string>;

// A scan driver on a std::thread, as the program's scan thread runs one.
class ThreadWorker : public ScanWorker {
 public:
  explicit ThreadWorker(const ScanSetup& setup) : driver_(setup) {}
  ~ThreadWorker() override { WaitForEnd(); }
  bool Start() override {
    thread_ = std::thread([this] {
      driver_.Run();
      ended_.store(true);
    });
    return true;
  }
  void RequestStop() override {
    driver_.RequestStop();
    if (on_stop) on_stop();
  }
  bool HasEnded() override { return !thread_.joinable() || ended_.load(); }
  void WaitForEnd() override {
    if (thread_.joinable()) thread_.join();
  }

  std::function<void()> on_stop;

 private:
  ScanDriver driver_;
  std::thread thread_;
  std::atomic<bool> ended_{false};
};

class ScanLifetimeTest : public ::testing::Test {
 protected:
  ScanLifetimeTest() : db_(&folders_), platform_(db_.PathVariables()) {
    int evil = builder_.Threat("Evil");
    builder_.Item(kSectionB, "evil.exe", evil);
    // A file checksum, so that every file is read for its MD5 text.
    builder_.Checksum(kSectionB, Md5::HexOf("in no file"), evil);
    EXPECT_TRUE(builder_.Load(&db_));
    dir_.Folder("old");
    dir_.File("old\\evil.exe", "old");
    dir_.Folder("new");
    dir_.File("new\\evil.exe", "new");
  }

  std::unique_ptr<ThreadWorker> Worker(ScanOptions* options, Env* env, int threads = 0) {
    ScanSetup setup;
    setup.threads = threads;
    setup.database = &db_;
    setup.options = options;
    setup.platform = &platform_;
    setup.env = env;
    setup.found = &found_;
    setup.pauses = true;  // as the program runs: a stop must cut them short
    return std::make_unique<ThreadWorker>(setup);
  }

  FolderMap folders_;
  CThreatDatabase db_;
  DbBuilder builder_;
  ScratchFolder dir_;
  TestPlatform platform_;
  FoundList found_;
};

TEST_F(ScanLifetimeTest, NewStartEmptiesTheListOnlyOnceTheOldScanHasEnded) {
  ScanOptions old_options, new_options;
  old_options.folders = {dir_.Path("old")};
  new_options.folders = {dir_.Path("new")};
  HoldingEnv gate(dir_.Path("old\\evil.exe"));
  ScanLifetime lifetime(&found_);

  auto old_scan = Worker(&old_options, &gate);
  // The old scan finishes the file in hand once asked to stop, and finds it.
  old_scan->on_stop = [&] { gate.Release(); };
  ASSERT_TRUE(lifetime.Start(std::move(old_scan)));
  ASSERT_TRUE(gate.WaitHeld());
  EXPECT_FALSE(lifetime.IsIdle());

  ASSERT_TRUE(lifetime.Start(Worker(&new_options, Env::Default())));
  lifetime.worker()->WaitForEnd();
  EXPECT_TRUE(lifetime.IsIdle());
  EXPECT_EQ(Strings({"4 Evil " + dir_.Path("new\\evil.exe")}), Describe(found_));
}

TEST_F(ScanLifetimeTest, StoppedScanIsIdleOnlyOnceItsThreadHasEnded) {
  ScanOptions options;
  options.folders = {dir_.Path("old"), dir_.Path("new")};
  HoldingEnv gate(dir_.Path("old\\evil.exe"));
  ScanLifetime lifetime(&found_);
  // The scan thread reads its files itself, so the file held is the one in
  // its hands (a worker reading ahead may hold a file the walk has not come
  // to when the stop arrives).
  ASSERT_TRUE(lifetime.Start(Worker(&options, &gate, 1)));
  ASSERT_TRUE(gate.WaitHeld());

  lifetime.RequestStop();
  EXPECT_FALSE(lifetime.IsIdle());
  gate.Release();
  // As the page waits: without blocking, until the thread has ended.
  while (!lifetime.IsIdle()) std::this_thread::yield();
  lifetime.Retire();
  EXPECT_EQ(nullptr, lifetime.worker());
  // The file in hand was finished; the folder after the stop was not walked.
  EXPECT_EQ(Strings({"4 Evil " + dir_.Path("old\\evil.exe")}), Describe(found_));
}

}  // namespace
