// CComInitializer gives the calling thread COM for the life of the object,
// apartment threaded, as the shell's dialogs want it (the folder browser with
// the new dialog style needs it on the thread that shows it).
#ifndef QX_FW_WIN_COM_INIT_H_
#define QX_FW_WIN_COM_INIT_H_

#include <windows.h>
#include <objbase.h>

// A thread that already has COM in another model keeps it as it is.
class CComInitializer {
 public:
  CComInitializer() : m_bInitialized(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~CComInitializer() {
    if (m_bInitialized) CoUninitialize();
  }
  CComInitializer(const CComInitializer&) = delete;
  CComInitializer& operator=(const CComInitializer&) = delete;

 private:
  bool m_bInitialized;
};

#endif  // QX_FW_WIN_COM_INIT_H_
