// CMailSession talks to the system's Simple MAPI mail client: MAPI32.DLL is
// loaded by name when WIN.INI allows mail, then logon, send and logoff.
#ifndef QX_REPORT_WIN_MAIL_SESSION_H_
#define QX_REPORT_WIN_MAIL_SESSION_H_

#include <windows.h>
#include <mapi.h>

#include <string>

#include "report/mail_message.h"

class CMailSession {
 public:
  // Loads mail support: only when WIN.INI's [MAIL] MAPI is non-zero and
  // MAPI32.DLL is found and has all five entry points.
  CMailSession();
  // Logs off and unloads the library.
  ~CMailSession();
  CMailSession(const CMailSession&) = delete;
  CMailSession& operator=(const CMailSession&) = delete;

  bool IsAvailable() const { return m_hMapi != nullptr; }

  // Ends any session first. With a profile the client is asked without a
  // window; without one it may ask the user over `parent` (or the calling
  // thread's main window). A refusal other than the user's cancel is
  // followed by a try to share a session the client already has.
  bool Logon(const std::string& profile, const std::string& password = std::string(),
             HWND parent = nullptr);
  // The client's recipient for `name`; the caller frees it with FreeBuffer.
  bool ResolveName(const std::string& name, lpMapiRecipDesc* recipient);
  ULONG FreeBuffer(void* buffer);
  // Sends through the client's own window, where the user may still decline
  // (then false, but no error is kept).
  bool Send(const CMailMessage& message);
  // True if there was a session to end.
  bool Logoff();

  // The last non-zero result of the client, 0 after a success.
  ULONG LastError() const { return m_nLastError; }
  LHANDLE Session() const { return m_hSession; }

 private:
  void LoadMail();
  void UnloadMail();

  LHANDLE m_hSession;
  ULONG m_nLastError;
  HMODULE m_hMapi;
  LPMAPILOGON m_lpfnMAPILogon;
  LPMAPILOGOFF m_lpfnMAPILogoff;
  LPMAPISENDMAIL m_lpfnMAPISendMail;
  LPMAPIRESOLVENAME m_lpfnMAPIResolveName;
  LPMAPIFREEBUFFER m_lpfnMAPIFreeBuffer;
};

#endif  // QX_REPORT_WIN_MAIL_SESSION_H_
