// CSendAdviceThread posts one advice to the maker's server and reports the
// outcome to the sending window: 1 sent, 20 not sent.
#ifndef QX_CATALOG_WIN_SEND_ADVICE_THREAD_H_
#define QX_CATALOG_WIN_SEND_ADVICE_THREAD_H_

#include <windows.h>

#include <memory>
#include <string>

#include "base/maker_site.h"
#include "catalog/win/post_target.h"
#include "fw/win/thread.h"

// The sending window's result codes, posted with WM_SEND_ADVICE_DONE.
constexpr int kAdviceSent = 1;
constexpr int kAdviceCancelled = 2;
constexpr int kAdviceNotSent = 20;
constexpr UINT WM_SEND_ADVICE_DONE = WM_USER + 1;

// The script on the maker's server that takes the form.
extern const char kSendAdviceObject[];

// The value as the shell's UrlEscapeA (flags 0) escapes it, shlwapi.dll
// loaded now; the value unchanged when the library or function is missing.
std::string ShellUrlEscape(const std::string& text);

class CSendAdviceThread : public CWinThread {
 public:
  // Copies the texts. The library stays loaded until the thread has ended,
  // even when the window and the program have let it go.
  CSendAdviceThread(std::shared_ptr<CPostTarget> target, const MakerServer& server, const std::string& from,
                    const std::string& subject, const std::string& message);
  ~CSendAdviceThread() override;

  BOOL InitInstance() override { return TRUE; }
  int Run() override;
  // Deletes the object and lets go of the library as the thread ends.
  void Delete() override;

 private:
  // Sends the request; true when the server took it.
  bool Send();

  std::shared_ptr<CPostTarget> m_target;
  MakerServer m_server;
  std::string m_strFrom;
  std::string m_strSubject;
  std::string m_strMessage;
  HMODULE m_hPinnedModule;
};

#endif  // QX_CATALOG_WIN_SEND_ADVICE_THREAD_H_
