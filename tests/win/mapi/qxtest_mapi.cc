// A Simple MAPI provider of our own, placed as MAPI32.DLL in the test
// program folder where it stands in for a user's mail client. It writes
// every call it receives to a journal and answers as the environment says:
//   QXTEST_MAPI_JOURNAL  the journal file (appended; none when unset)
//   QXTEST_MAPI_LOGON    results of the successive logons of one load,
//                        e.g. "3,0"; logons past the list succeed
//   QXTEST_MAPI_RESOLVE  "fail": no recipient is known
//   QXTEST_MAPI_SEND     the result of every send, e.g. "0" or "2"; unset,
//                        a send with MAPI_DIALOG shows a small message
//                        window whose Send and Cancel buttons decide it
// Texts are journalled in double quotes, with CR, LF and bytes outside
// printable ASCII written <CR>, <LF> and <xNN>; a null text as null.
#include <windows.h>
#include <mapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int g_logons = 0;
LHANDLE g_next_session = 1;

std::string Env(const char* name) {
  char value[1024];
  DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

std::string Quote(const char* text) {
  if (text == nullptr) return "null";
  std::string out = "\"";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p == '\r') {
      out += "<CR>";
    } else if (*p == '\n') {
      out += "<LF>";
    } else if (*p < 0x20 || *p >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<x%02X>", *p);
      out += hex;
    } else {
      out += static_cast<char>(*p);
    }
  }
  return out + "\"";
}

void Journal(const std::string& text) {
  std::string path = Env("QXTEST_MAPI_JOURNAL");
  if (path.empty()) return;
  HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

std::string Number(unsigned long long n) { return std::to_string(n); }

// The file's bytes, or null when it cannot be read.
std::string Content(const char* path) {
  if (path == nullptr) return "null";
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "null";
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  // A zero byte would end the quoted text early: none is expected here.
  return Quote(bytes.c_str());
}

ULONG LogonResult(int index) {
  std::string list = Env("QXTEST_MAPI_LOGON");
  size_t start = 0;
  for (int i = 0; start <= list.size(); ++i) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    if (i == index) return start < comma ? std::strtoul(list.substr(start, comma - start).c_str(), nullptr, 10) : 0;
    start = comma + 1;
  }
  return SUCCESS_SUCCESS;
}

// The message window of a send with MAPI_DIALOG: the recipients, subject,
// attachments and body, and Send and Cancel.
struct MessageWindow {
  ULONG result = MAPI_USER_ABORT;
  bool done = false;

  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<MessageWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (message == WM_COMMAND && self != nullptr && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
      self->result = LOWORD(wParam) == IDOK ? SUCCESS_SUCCESS : MAPI_USER_ABORT;
      self->done = true;
      return 0;
    }
    if (message == WM_CLOSE && self != nullptr) {
      self->done = true;
      return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }

  ULONG Run(const MapiMessage& m) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &MessageWindow::Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "QxTestMailMessage";
    RegisterClassA(&wc);
    std::string text = "To:";
    for (ULONG i = 0; i < m.nRecipCount; ++i)
      text += std::string(" ") + (m.lpRecips[i].lpszName ? m.lpRecips[i].lpszName : "") + " [" +
              (m.lpRecips[i].lpszAddress ? m.lpRecips[i].lpszAddress : "") + "]";
    text += std::string("\r\nSubject: ") + (m.lpszSubject ? m.lpszSubject : "") + "\r\nAttached:";
    for (ULONG i = 0; i < m.nFileCount; ++i)
      text += std::string(" ") + (m.lpFiles[i].lpszFileName ? m.lpFiles[i].lpszFileName : "");
    text += std::string("\r\n\r\n") + (m.lpszNoteText ? m.lpszNoteText : "");
    HWND hwnd = CreateWindowExA(0, "QxTestMailMessage", "Test Mail - New Message",
                                WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 60, 440, 460, 260, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "Edit", text.c_str(),
                                WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL, 8, 8, 436, 170, hwnd,
                                nullptr, nullptr, nullptr);
    HWND send = CreateWindowExA(0, "Button", "&Send", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 268, 188, 84, 24,
                                hwnd, reinterpret_cast<HMENU>(IDOK), nullptr, nullptr);
    HWND cancel = CreateWindowExA(0, "Button", "Cancel", WS_CHILD | WS_VISIBLE, 360, 188, 84, 24, hwnd,
                                  reinterpret_cast<HMENU>(IDCANCEL), nullptr, nullptr);
    for (HWND w : {edit, send, cancel}) SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    SetForegroundWindow(hwnd);
    MSG msg;
    while (!done && GetMessageA(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    DestroyWindow(hwnd);
    return result;
  }
};

}  // namespace

extern "C" {

__declspec(dllexport) ULONG WINAPI MAPILogon(ULONG_PTR ui, LPSTR profile, LPSTR password, FLAGS flags,
                                             ULONG reserved, LPLHANDLE session) {
  ULONG result = LogonResult(g_logons++);
  if (session != nullptr) *session = result == SUCCESS_SUCCESS ? g_next_session++ : 0;
  Journal("MAPILogon ui=" + Number(ui) + " profile=" + Quote(profile) + " password=" + Quote(password) +
          " flags=" + Number(flags) + "\n  -> " + Number(result) +
          (result == SUCCESS_SUCCESS && session ? " session=" + Number(*session) : std::string()) + "\n");
  return result;
}

__declspec(dllexport) ULONG WINAPI MAPILogoff(LHANDLE session, ULONG_PTR ui, FLAGS flags, ULONG reserved) {
  Journal("MAPILogoff session=" + Number(session) + " ui=" + Number(ui) + " flags=" + Number(flags) +
          "\n  -> 0\n");
  return SUCCESS_SUCCESS;
}

__declspec(dllexport) ULONG WINAPI MAPIResolveName(LHANDLE session, ULONG_PTR ui, LPSTR name, FLAGS flags,
                                                   ULONG reserved, lpMapiRecipDesc* recipient) {
  std::string line = "MAPIResolveName session=" + Number(session) + " ui=" + Number(ui) + " name=" + Quote(name) +
                     " flags=" + Number(flags) + "\n  -> ";
  if (Env("QXTEST_MAPI_RESOLVE") == "fail" || name == nullptr || recipient == nullptr) {
    Journal(line + Number(MAPI_E_UNKNOWN_RECIPIENT) + "\n");
    return MAPI_E_UNKNOWN_RECIPIENT;
  }
  // "Name <address>" resolves to Name and SMTP:address; a bare text is both.
  std::string text = name;
  std::string display = text, address = text;
  size_t open = text.find(" <");
  if (open != std::string::npos && text.back() == '>') {
    display = text.substr(0, open);
    address = text.substr(open + 2, text.size() - open - 3);
  }
  address = "SMTP:" + address;
  // One block holds the descriptor and its texts, as MAPIFreeBuffer frees it.
  size_t size = sizeof(MapiRecipDesc) + display.size() + 1 + address.size() + 1;
  char* block = static_cast<char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size));
  auto* desc = reinterpret_cast<MapiRecipDesc*>(block);
  char* texts = block + sizeof(MapiRecipDesc);
  lstrcpyA(texts, display.c_str());
  lstrcpyA(texts + display.size() + 1, address.c_str());
  desc->ulRecipClass = MAPI_TO;
  desc->lpszName = texts;
  desc->lpszAddress = texts + display.size() + 1;
  *recipient = desc;
  Journal(line + "0 name=" + Quote(desc->lpszName) + " address=" + Quote(desc->lpszAddress) + "\n");
  return SUCCESS_SUCCESS;
}

#ifndef QXTEST_MAPI_WITHOUT_FREE_BUFFER
__declspec(dllexport) ULONG WINAPI MAPIFreeBuffer(LPVOID buffer) {
  Journal("MAPIFreeBuffer\n  -> 0\n");
  if (buffer != nullptr) HeapFree(GetProcessHeap(), 0, buffer);
  return SUCCESS_SUCCESS;
}
#endif

__declspec(dllexport) ULONG WINAPI MAPISendMail(LHANDLE session, ULONG_PTR ui, lpMapiMessage message, FLAGS flags,
                                                ULONG reserved) {
  std::string text = "MAPISendMail session=" + Number(session) + " ui=" + Number(ui) + " flags=" + Number(flags) +
                     " reserved=" + Number(reserved) + "\n";
  if (message != nullptr) {
    const MapiMessage& m = *message;
    text += "  subject=" + Quote(m.lpszSubject) + " body=" + Quote(m.lpszNoteText) +
            " type=" + Quote(m.lpszMessageType) + " date=" + Quote(m.lpszDateReceived) +
            " conversation=" + Quote(m.lpszConversationID) + " flags=" + Number(m.flFlags) +
            " originator=" + (m.lpOriginator ? "set" : "null") + "\n";
    for (ULONG i = 0; i < m.nRecipCount; ++i)
      text += "  recipient class=" + Number(m.lpRecips[i].ulRecipClass) + " name=" + Quote(m.lpRecips[i].lpszName) +
              " address=" + Quote(m.lpRecips[i].lpszAddress) + "\n";
    for (ULONG i = 0; i < m.nFileCount; ++i) {
      const MapiFileDesc& f = m.lpFiles[i];
      text += "  file flags=" + Number(f.flFlags) + " position=" + Number(f.nPosition) + " path=" +
              Quote(f.lpszPathName) + " name=" + Quote(f.lpszFileName) + "\n";
      text += "  content=" + Content(f.lpszPathName) + "\n";
    }
  }
  // Written before the answer, which a user may take a while to give.
  Journal(text);
  std::string mode = Env("QXTEST_MAPI_SEND");
  ULONG result = SUCCESS_SUCCESS;
  if (!mode.empty()) result = std::strtoul(mode.c_str(), nullptr, 10);
  else if ((flags & MAPI_DIALOG) && message != nullptr) result = MessageWindow().Run(*message);
  Journal("  -> " + Number(result) + "\n");
  return result;
}

}  // extern "C"
