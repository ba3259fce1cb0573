// UpdateMachineLock lets at most one database update run on the machine at a
// time, whichever program instance or user runs it: a named mutex, held
// while the object lives.
#ifndef QX_UPDATE_WIN_UPDATE_MACHINE_LOCK_H_
#define QX_UPDATE_WIN_UPDATE_MACHINE_LOCK_H_

#include <windows.h>

class UpdateMachineLock {
 public:
  // The mutex's name, in the global namespace where the system has one.
  static const char kName[];

  // Takes the lock without waiting; held() says whether it did.
  UpdateMachineLock();
  ~UpdateMachineLock();
  UpdateMachineLock(const UpdateMachineLock&) = delete;
  UpdateMachineLock& operator=(const UpdateMachineLock&) = delete;

  bool held() const { return m_bHeld; }

 private:
  HANDLE m_hMutex;
  bool m_bHeld;
};

#endif  // QX_UPDATE_WIN_UPDATE_MACHINE_LOCK_H_
