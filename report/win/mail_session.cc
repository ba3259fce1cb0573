/*
 * Wraps Simple MAPI, loaded at run time from the system's mail library. The constructor loads the
 * library and its five entry points, or none of them. Each call checks IsAvailable first. Logon
 * opens the session that ResolveName, Send and Logoff use, and the destructor logs off and frees
 * the library. Send resolves each recipient through the client, builds the MAPI records over
 * strings held in local vectors, and lets the client show the message. Failures other than a user
 * cancel are kept as the last error.
 */
#include "report/win/mail_session.h"

#include <vector>

#include "fw/win/win_app.h"
#include "fw/win/wnd.h"

namespace {

constexpr char kMapiLibrary[] = "MAPI32.DLL";

// Simple MAPI takes non-const strings that it does not change.
LPSTR Text(const std::string& s) { return const_cast<LPSTR>(s.c_str()); }

// The calling thread's main window: the application's, when it is ours.
HWND ThreadMainWindow() {
  CWinApp* app = AfxGetApp();
  HWND main = app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
  // The main window is used only while it still exists and belongs to the calling thread;
  // otherwise the logon gets no owner.
  if (main && IsWindow(main) && GetWindowThreadProcessId(main, nullptr) == GetCurrentThreadId()) return main;
  return nullptr;
}

// One recipient as the message record gets it; the texts are kept here so
// that they outlive the client's own copy, which is freed at once.
struct Recipient {
  // The MAPI class: MAPI_TO, MAPI_CC or MAPI_BCC, taken from the list the text came from.
  ULONG recipClass;
  std::string name;
  std::string address;
  // hasName and hasAddress decide whether the record gets the string or a null pointer.
  bool hasName;
  bool hasAddress;
};

}  // namespace

CMailSession::CMailSession()
    : m_hSession(0),
      m_nLastError(0),
      m_hMapi(nullptr),
      m_lpfnMAPILogon(nullptr),
      m_lpfnMAPILogoff(nullptr),
      m_lpfnMAPISendMail(nullptr),
      m_lpfnMAPIResolveName(nullptr),
      m_lpfnMAPIFreeBuffer(nullptr) {
  LoadMail();
}

CMailSession::~CMailSession() {
  Logoff();
  UnloadMail();
}

void CMailSession::LoadMail() {
  // The MAPI entry of the MAIL section in WIN.INI must be nonzero; without it nothing is loaded
  // and the session stays unavailable.
  if (GetProfileIntA("MAIL", "MAPI", 0) == 0) return;
  char found[MAX_PATH];
  // The library must be found on the search path before it is loaded. If either step fails, the
  // session is left unavailable.
  if (SearchPathA(nullptr, kMapiLibrary, nullptr, MAX_PATH, found, nullptr) == 0) return;
  m_hMapi = LoadLibraryA(kMapiLibrary);
  if (m_hMapi == nullptr) return;
  m_lpfnMAPILogon = reinterpret_cast<LPMAPILOGON>(GetProcAddress(m_hMapi, "MAPILogon"));
  m_lpfnMAPILogoff = reinterpret_cast<LPMAPILOGOFF>(GetProcAddress(m_hMapi, "MAPILogoff"));
  m_lpfnMAPISendMail = reinterpret_cast<LPMAPISENDMAIL>(GetProcAddress(m_hMapi, "MAPISendMail"));
  m_lpfnMAPIResolveName = reinterpret_cast<LPMAPIRESOLVENAME>(GetProcAddress(m_hMapi, "MAPIResolveName"));
  m_lpfnMAPIFreeBuffer = reinterpret_cast<LPMAPIFREEBUFFER>(GetProcAddress(m_hMapi, "MAPIFreeBuffer"));
  // All five functions or none: a partial set frees the library again.
  if (!m_lpfnMAPILogon || !m_lpfnMAPILogoff || !m_lpfnMAPISendMail || !m_lpfnMAPIResolveName ||
      !m_lpfnMAPIFreeBuffer)
    UnloadMail();
}

void CMailSession::UnloadMail() {
  if (m_hMapi != nullptr) FreeLibrary(m_hMapi);
  m_hMapi = nullptr;
  m_lpfnMAPILogon = nullptr;
  m_lpfnMAPILogoff = nullptr;
  m_lpfnMAPISendMail = nullptr;
  m_lpfnMAPIResolveName = nullptr;
  m_lpfnMAPIFreeBuffer = nullptr;
}

bool CMailSession::Logon(const std::string& profile, const std::string& password, HWND parent) {
  // Any earlier session is closed first, so only one handle is ever held.
  Logoff();
  if (!IsAvailable()) return false;
  ULONG result;
  ULONG_PTR ui = 0;
  if (!profile.empty()) {
    // With a profile, logon is silent with the given name and password.
    result = m_lpfnMAPILogon(0, Text(profile), Text(password), MAPI_NEW_SESSION, 0, &m_hSession);
  } else {
    // Without a profile, the client may ask the user, but only when there is an owner window;
    // otherwise no logon dialog is requested.
    if (parent == nullptr) parent = ThreadMainWindow();
    ui = reinterpret_cast<ULONG_PTR>(parent);
    FLAGS flags = parent != nullptr ? MAPI_NEW_SESSION | MAPI_LOGON_UI : MAPI_NEW_SESSION;
    result = m_lpfnMAPILogon(ui, nullptr, nullptr, flags, 0, &m_hSession);
  }
  if (result == SUCCESS_SUCCESS) {
    m_nLastError = 0;
    return true;
  }
  m_hSession = 0;
  // A cancel by the user is final and leaves the last error as it was.
  if (result == MAPI_USER_ABORT) return false;
  // Perhaps the client will share a session it already has.
  result = m_lpfnMAPILogon(ui, nullptr, nullptr, 0, 0, &m_hSession);
  if (result == SUCCESS_SUCCESS) {
    m_nLastError = 0;
    return true;
  }
  m_hSession = 0;
  m_nLastError = result;
  return false;
}

bool CMailSession::ResolveName(const std::string& name, lpMapiRecipDesc* recipient) {
  *recipient = nullptr;
  if (!IsAvailable()) return false;
  // Flags are 0, so no dialog is shown and an unknown or ambiguous name fails instead of prompting
  // the user.
  ULONG result = m_lpfnMAPIResolveName(m_hSession, 0, Text(name), 0, 0, recipient);
  if (result != SUCCESS_SUCCESS) {
    *recipient = nullptr;
    m_nLastError = result;
    return false;
  }
  // A success that returns no record still counts as a failure, without setting the last error.
  return *recipient != nullptr;
}

ULONG CMailSession::FreeBuffer(void* buffer) {
  // Returns 0 without calling the client when the pointer is null or MAPI is not loaded.
  if (!IsAvailable() || buffer == nullptr) return 0;
  return m_lpfnMAPIFreeBuffer(buffer);
}

bool CMailSession::Send(const CMailMessage& message) {
  if (!IsAvailable()) return false;
  std::vector<Recipient> recipients;
  const std::vector<std::string>* lists[] = {&message.m_to, &message.m_cc, &message.m_bcc};
  const ULONG classes[] = {MAPI_TO, MAPI_CC, MAPI_BCC};
  for (int i = 0; i < 3; ++i) {
    for (const std::string& text : *lists[i]) {
      // An address the client does not know goes out as written.
      Recipient r = {classes[i], text, text, true, true};
      lpMapiRecipDesc resolved = nullptr;
      if (ResolveName(text, &resolved)) {
        r.hasName = resolved->lpszName != nullptr;
        r.hasAddress = resolved->lpszAddress != nullptr;
        r.name = r.hasName ? resolved->lpszName : "";
        r.address = r.hasAddress ? resolved->lpszAddress : "";
        // The client's buffer is freed at once; the copies in r keep the text.
        FreeBuffer(resolved);
      }
      recipients.push_back(r);
    }
  }
  // Built only after recipients is complete: the records point into its strings, and further
  // push_back calls could move them.
  std::vector<MapiRecipDesc> recip_descs(recipients.size());
  for (size_t i = 0; i < recipients.size(); ++i) {
    MapiRecipDesc& d = recip_descs[i];
    d.ulReserved = 0;
    d.ulRecipClass = recipients[i].recipClass;
    d.lpszName = recipients[i].hasName ? Text(recipients[i].name) : nullptr;
    d.lpszAddress = recipients[i].hasAddress ? Text(recipients[i].address) : nullptr;
    d.ulEIDSize = 0;
    d.lpEntryID = nullptr;
  }

  const size_t files = message.m_attachmentPaths.size();
  std::vector<MapiFileDesc> file_descs(files);
  for (size_t i = 0; i < files; ++i) {
    MapiFileDesc& f = file_descs[i];
    f.ulReserved = 0;
    f.flFlags = 0;
    f.nPosition = 0xFFFFFFFF;  // not placed in the body
    f.lpszPathName = Text(message.m_attachmentPaths[i]);
    // A display name is used only when one exists at that index; otherwise the path doubles as the
    // name.
    bool named = !message.m_attachmentNames.empty() && i < message.m_attachmentNames.size();
    f.lpszFileName = named ? Text(message.m_attachmentNames[i]) : Text(message.m_attachmentPaths[i]);
    f.lpFileType = nullptr;
  }

  // Zero-initialised, so the fields that are not set here, such as the sender and the dates, stay
  // null.
  MapiMessage record = {};
  record.lpszSubject = Text(message.m_subject);
  record.lpszNoteText = Text(message.m_body);
  record.nRecipCount = static_cast<ULONG>(recip_descs.size());
  record.lpRecips = recip_descs.empty() ? nullptr : recip_descs.data();
  record.nFileCount = static_cast<ULONG>(files);
  record.lpFiles = file_descs.empty() ? nullptr : file_descs.data();

  // The client shows the message, so the user decides whether it goes.
  ULONG result = m_lpfnMAPISendMail(m_hSession, 0, &record, MAPI_DIALOG | MAPI_LOGON_UI, 0);
  if (result == SUCCESS_SUCCESS) {
    m_nLastError = 0;
    return true;
  }
  // A cancel in the client is not an error, so the last error keeps its earlier value.
  if (result != MAPI_USER_ABORT) m_nLastError = result;
  return false;
}

bool CMailSession::Logoff() {
  // Returns false when there is no session. Otherwise the logoff result becomes the last error, 0
  // on success, and the handle is cleared either way.
  if (m_hSession == 0) return false;
  if (m_lpfnMAPILogoff != nullptr) m_nLastError = m_lpfnMAPILogoff(m_hSession, 0, 0, 0);
  m_hSession = 0;
  return true;
}
