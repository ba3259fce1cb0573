#include "fw/win/thread.h"

#include <process.h>

namespace {

thread_local int t_quit_code = 0;

bool IsDialogWindow(HWND hwnd) {
  char name[16];
  return hwnd && GetClassNameA(hwnd, name, sizeof name) > 0 && lstrcmpA(name, "#32770") == 0;
}

}  // namespace

bool AfxPumpMessage() {
  MSG msg;
  BOOL got = GetMessageA(&msg, nullptr, 0, 0);
  if (got == 0) {
    t_quit_code = static_cast<int>(msg.wParam);
    return false;
  }
  if (got == -1) return true;
  // Tab, Enter and Escape belong to the dialog that holds the focus window,
  // whether a page inside the frame or a dialog of its own.
  HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  if (IsDialogWindow(root) && IsDialogMessageA(root, &msg)) return true;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
  return true;
}

int AfxGetQuitCode() { return t_quit_code; }

CWinThread::CWinThread() : m_hThread(nullptr), m_nThreadID(0), m_bAutoDelete(TRUE), m_pMainWnd(nullptr) {}

CWinThread::~CWinThread() {
  if (m_hThread) CloseHandle(m_hThread);
}

BOOL CWinThread::CreateThread(DWORD flags, UINT stack_size, LPSECURITY_ATTRIBUTES security) {
  if (m_hThread) return FALSE;
  // Always created suspended: the handle and id are stored before the
  // thread can run, end and delete the object.
  unsigned id = 0;
  uintptr_t handle = _beginthreadex(security, stack_size, &CWinThread::ThreadEntry, this,
                                    flags | CREATE_SUSPENDED, &id);
  if (!handle) return FALSE;
  m_hThread = reinterpret_cast<HANDLE>(handle);
  m_nThreadID = id;
  if (!(flags & CREATE_SUSPENDED)) ::ResumeThread(m_hThread);
  return TRUE;
}

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }

DWORD CWinThread::SuspendThread() { return ::SuspendThread(m_hThread); }

DWORD CWinThread::GetExitCode() const {
  DWORD code = 0;
  if (!m_hThread || !GetExitCodeThread(m_hThread, &code)) return 0;
  return code;
}

unsigned __stdcall CWinThread::ThreadEntry(void* self) {
  CWinThread* thread = static_cast<CWinThread*>(self);
  int result = thread->InitInstance() ? thread->Run() : thread->ExitInstance();
  thread->Delete();
  return static_cast<unsigned>(result);
}

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::Run() {
  while (AfxPumpMessage()) {
  }
  return ExitInstance();
}

int CWinThread::ExitInstance() { return AfxGetQuitCode(); }

void CWinThread::Delete() {
  if (m_bAutoDelete) delete this;
}
