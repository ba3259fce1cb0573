// CWinThread is one thread run through virtual InitInstance, Run and
// ExitInstance; workers override InitInstance to return true and Run to work once.
#ifndef QX_FW_WIN_THREAD_H_
#define QX_FW_WIN_THREAD_H_

#include <windows.h>

class CWnd;

class CWinThread {
 public:
  CWinThread();
  virtual ~CWinThread();  // closes the thread handle
  CWinThread(const CWinThread&) = delete;
  CWinThread& operator=(const CWinThread&) = delete;

  // Starts the thread; with CREATE_SUSPENDED it waits for ResumeThread.
  // The object must be on the heap when m_bAutoDelete is set: it deletes
  // itself when the thread ends.
  BOOL CreateThread(DWORD flags = 0, UINT stack_size = 0, LPSECURITY_ATTRIBUTES security = nullptr);
  DWORD ResumeThread();
  DWORD SuspendThread();
  // The thread's exit code, STILL_ACTIVE while it runs.
  DWORD GetExitCode() const;

  // InitInstance false: ExitInstance's result ends the thread; true: Run's.
  virtual BOOL InitInstance();
  // The message loop until a quit, then ExitInstance.
  virtual int Run();
  virtual int ExitInstance();  // the code of the quit that ended the loop
  // Deletes the object when m_bAutoDelete is set.
  virtual void Delete();

  HANDLE m_hThread;
  DWORD m_nThreadID;
  BOOL m_bAutoDelete;
  CWnd* m_pMainWnd;

 private:
  static unsigned __stdcall ThreadEntry(void* self);
};

// Takes one message from the thread's queue and handles it, giving the
// dialog it belongs to the keyboard first. False on a quit message.
bool AfxPumpMessage();

// The exit code of the last quit message a loop of this thread received.
int AfxGetQuitCode();

#endif  // QX_FW_WIN_THREAD_H_
