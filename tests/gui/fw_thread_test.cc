// The framework's thread object: suspended creation, the exit code, and
// deletion of itself when its run ends.
#include <windows.h>

#include <atomic>

#include "fw/win/thread.h"
#include "gtest/gtest.h"

namespace {

class Worker : public CWinThread {
 public:
  Worker(bool init, std::atomic<int>* ran, bool* deleted) : init_(init), ran_(ran), deleted_(deleted) {}
  ~Worker() override {
    if (deleted_) *deleted_ = true;
  }
  BOOL InitInstance() override { return init_; }
  int Run() override {
    ++*ran_;
    return 7;
  }
  int ExitInstance() override { return 3; }

 private:
  bool init_;
  std::atomic<int>* ran_;
  bool* deleted_;
};

// A handle of our own that stays valid after the object closes its own.
HANDLE Duplicate(HANDLE thread) {
  HANDLE copy = nullptr;
  DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
  return copy;
}

TEST(FwThread, SuspendedWorkerRunsOnceAfterResumeAndDeletesItself) {
  std::atomic<int> ran{0};
  bool deleted = false;
  Worker* worker = new Worker(true, &ran, &deleted);
  ASSERT_TRUE(worker->CreateThread(CREATE_SUSPENDED));
  HANDLE thread = Duplicate(worker->m_hThread);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(worker->m_nThreadID, 0u);
  EXPECT_EQ(WaitForSingleObject(thread, 200), static_cast<DWORD>(WAIT_TIMEOUT));  // suspended: not run
  EXPECT_EQ(ran.load(), 0);
  worker->ResumeThread();
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  EXPECT_EQ(code, 7u);  // Run's result
  EXPECT_EQ(ran.load(), 1);
  EXPECT_TRUE(deleted);
}

TEST(FwThread, WithoutAutoDeleteTheObjectOutlivesItsThread) {
  struct Case {
    bool init;
    int runs;
    DWORD exit_code;
  };
  const Case cases[] = {
      {true, 1, 7},   // InitInstance true: Run's result
      {false, 0, 3},  // InitInstance false: no Run, ExitInstance's result
  };
  for (const Case& c : cases) {
    std::atomic<int> ran{0};
    bool deleted = false;
    Worker worker(c.init, &ran, &deleted);
    worker.m_bAutoDelete = FALSE;
    ASSERT_TRUE(worker.CreateThread());
    ASSERT_EQ(WaitForSingleObject(worker.m_hThread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(worker.GetExitCode(), c.exit_code);
    EXPECT_EQ(ran.load(), c.runs);
    EXPECT_FALSE(deleted);
    EXPECT_FALSE(worker.CreateThread());  // one thread per object
  }
}

}  // namespace
