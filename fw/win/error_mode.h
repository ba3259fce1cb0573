// CCriticalErrorBoxesOff keeps Windows from asking the user about a drive
// without a disk ("There is no disk in the drive") while volume queries and
// walks run over drives that may be empty removable ones: such a query then
// simply fails. The earlier error mode comes back when the object goes.
#ifndef QX_FW_WIN_ERROR_MODE_H_
#define QX_FW_WIN_ERROR_MODE_H_

#include <windows.h>

class CCriticalErrorBoxesOff {
 public:
  CCriticalErrorBoxesOff() : m_nOldMode(SetErrorMode(SEM_FAILCRITICALERRORS)) {
    SetErrorMode(m_nOldMode | SEM_FAILCRITICALERRORS);
  }
  ~CCriticalErrorBoxesOff() { SetErrorMode(m_nOldMode); }
  CCriticalErrorBoxesOff(const CCriticalErrorBoxesOff&) = delete;
  CCriticalErrorBoxesOff& operator=(const CCriticalErrorBoxesOff&) = delete;

 private:
  UINT m_nOldMode;
};

#endif  // QX_FW_WIN_ERROR_MODE_H_
