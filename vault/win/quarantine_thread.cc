/*
 * Runs a quarantine or restore job on a worker thread and relays its progress to a dialog through
 * a shared link object. The link guards the dialog's window handles with a mutex, so each report
 * is sent only while the dialog still lends them. It guards the failed and moved path lists with a
 * critical section, so the dialog can copy them while the job appends. The thread object is filled
 * with items or files, started with a mode, and in Run builds the job, records its overall result,
 * then sends the completion notice.
 */
#include "vault/win/quarantine_thread.h"

#include <commctrl.h>

#include <utility>

#include "base/env.h"
#include "fw/win/module.h"
#include "remedy/protected_places.h"
#include "remedy/win/win_remedy_host.h"
#include "res/messages.h"
#include "res/resource.h"
#include "scan/win/win_registry_source.h"
#include "vault/quarantine_job.h"

// ---------------------------------------------------------------------------
// CQuarantineLink

CQuarantineLink::CQuarantineLink() : m_hMutex(CreateMutexA(nullptr, FALSE, nullptr)) {
  InitializeCriticalSection(&m_failuresLock);
}

CQuarantineLink::~CQuarantineLink() {
  DeleteCriticalSection(&m_failuresLock);
  if (m_hMutex) CloseHandle(m_hMutex);
}

void CQuarantineLink::SetWindows(HWND item_label, HWND counter_label, HWND progress, HWND notify) {
  WaitForSingleObject(m_hMutex, INFINITE);
  m_hItemLabel = item_label;
  m_hCounterLabel = counter_label;
  m_hProgress = progress;
  m_hNotify = notify;
  ReleaseMutex(m_hMutex);
}

void CQuarantineLink::Release() {
  // The job may be inside a send to one of these windows, which only this
  // thread can answer: answer sent messages while waiting.
  for (;;) {
    // A plain wait here could deadlock: the job may hold the mutex inside a SendMessageA to a
    // window of this thread. Waking on QS_SENDMESSAGE as well lets this loop serve such sends
    // until the mutex comes free.
    DWORD r = MsgWaitForMultipleObjects(1, &m_hMutex, FALSE, INFINITE, QS_SENDMESSAGE);
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED_0) break;
    // Any result other than the mutex or a sent message returns without taking the mutex, so the
    // windows stay set.
    if (r != WAIT_OBJECT_0 + 1) return;
    MSG msg;
    // Peeking with PM_QS_SENDMESSAGE delivers the pending sent messages to their window
    // procedures, so the job's send returns and frees the mutex; no posted message is removed.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  // Cleared under the mutex, so every later Send finds null and sends nothing.
  m_hItemLabel = m_hCounterLabel = m_hProgress = m_hNotify = nullptr;
  ReleaseMutex(m_hMutex);
}

void CQuarantineLink::Send(HWND CQuarantineLink::*window, UINT message, WPARAM wParam, LPARAM lParam) {
  WaitForSingleObject(m_hMutex, INFINITE);
  // The mutex is held for the whole synchronous send, so Release cannot clear the handle while a
  // message is being handled.
  if (this->*window != nullptr) SendMessageA(this->*window, message, wParam, lParam);
  ReleaseMutex(m_hMutex);
}

void CQuarantineLink::ShowItem(const std::string& path, size_t index, size_t count) {
  std::string item = AfxLoadString(IDS_CURRENT_ITEM) + path;
  Send(&CQuarantineLink::m_hItemLabel, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(item.c_str()));
  // "%i of %i items": the two numbers in the order they stand.
  std::string counter = AfxLoadString(IDS_ITEM_COUNTER);
  // Each pass replaces the first remaining "%i"; index 0 of count 5 gives "1 of 5 items". A
  // missing "%i" leaves the text as it is.
  for (size_t number : {index + 1, count}) {
    size_t at = counter.find("%i");
    if (at != std::string::npos) counter.replace(at, 2, std::to_string(number));
  }
  Send(&CQuarantineLink::m_hCounterLabel, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(counter.c_str()));
}

// The low end stays 0 in wParam and the high end goes in lParam.
void CQuarantineLink::SetRange(int high) { Send(&CQuarantineLink::m_hProgress, PBM_SETRANGE32, 0, high); }

void CQuarantineLink::SetPos(int pos) { Send(&CQuarantineLink::m_hProgress, PBM_SETPOS, pos, 0); }

void CQuarantineLink::Done() { Send(&CQuarantineLink::m_hNotify, WM_QUARANTINE_DONE, 0, 0); }

// One lock guards both the failure and the moved lists.
void CQuarantineLink::AddFailure(const std::string& path) {
  EnterCriticalSection(&m_failuresLock);
  m_failures.push_back(path);
  LeaveCriticalSection(&m_failuresLock);
}

void CQuarantineLink::AddMoved(const std::string& path) {
  EnterCriticalSection(&m_failuresLock);
  m_moved.push_back(path);
  LeaveCriticalSection(&m_failuresLock);
}

// Returns a copy, so the caller reads it without holding the lock while the job still appends.
std::vector<std::string> CQuarantineLink::Moved() const {
  EnterCriticalSection(&m_failuresLock);
  std::vector<std::string> copy = m_moved;
  LeaveCriticalSection(&m_failuresLock);
  return copy;
}

std::vector<std::string> CQuarantineLink::Failures() const {
  EnterCriticalSection(&m_failuresLock);
  std::vector<std::string> copy = m_failures;
  LeaveCriticalSection(&m_failuresLock);
  return copy;
}

// ---------------------------------------------------------------------------
// CQuarantineThread

CQuarantineThread::CQuarantineThread(const PathVariableTable& folders, std::string folder)
    : m_folders(folders), m_folder(std::move(folder)), m_link(std::make_shared<CQuarantineLink>()) {
  if (m_folder.empty()) m_folder = Env::Default()->ProgramFolder() + "Quarantine\\";
  // The object stays the caller's to delete until Start succeeds.
  m_bAutoDelete = FALSE;
}

bool CQuarantineThread::AddItem(int kind, const std::string& path, const std::string& value_name) {
  QuarantineRequest request;
  if (!MakeQuarantineRequest(kind, path, value_name, &request)) return false;
  m_items.push_back(request);
  return true;
}

void CQuarantineThread::AddQuarantineFile(const std::string& path) { m_files.push_back(path); }

BOOL CQuarantineThread::Start(Mode mode) {
  m_mode = mode;
  m_link->ClearCancel();
  // Set before the thread exists, since the run may end and delete the object before CreateThread
  // returns.
  m_bAutoDelete = TRUE;
  if (CreateThread()) return TRUE;
  // No thread started, so ownership goes back to the caller.
  m_bAutoDelete = FALSE;
  return FALSE;
}

int CQuarantineThread::Run() {
  WinRegistrySource registry;
  QuarantineJob job(Env::Default(), &registry, WinRemedyHost::Default(), m_link.get(), m_folder);
  ProtectedPlaces places(m_folders, Env::Default()->ProgramFolder());
  job.SetProtectedPlaces(&places);
  // Stays true for a mode that is neither restore nor quarantine.
  bool whole = true;
  if (m_mode == kRestore) {
    whole = job.RestoreAll(m_files);
  } else if (m_mode == kQuarantine) {
    // The items are moved into the job, so the list is empty after the run.
    whole = job.QuarantineAll(std::move(m_items));
  }
  // Set before Done, so the dialog reads the final value while handling WM_QUARANTINE_DONE.
  m_link->SetWhole(whole);
  m_link->Done();
  return 1;
}
