#include "report/win/investigation_report.h"

#include <windows.h>
#include <process.h>

#include <string>

#include "fw/win/message_box.h"
#include "fw/win/module.h"
#include "report/win/report_worker.h"
#include "report/win/send_email_data_dlg.h"
#include "res/resource.h"
#include "ui/win/dlg_thread.h"

namespace {

constexpr DWORD kPollMs = 100;

// The report of the scan thread showing its question, for the timer that
// closes the question when the scan is stopped meanwhile.
thread_local const std::function<bool()>* t_asking_stop = nullptr;

BOOL CALLBACK CloseMessageBox(HWND hwnd, LPARAM) {
  char name[16];
  if (GetClassNameA(hwnd, name, sizeof name) > 0 && lstrcmpA(name, "#32770") == 0)
    PostMessageA(hwnd, WM_COMMAND, IDOK, 0);
  return TRUE;
}

void CALLBACK WatchStopDuringQuestion(HWND, UINT, UINT_PTR, DWORD) {
  if (t_asking_stop == nullptr || !(*t_asking_stop)()) return;
  EnumThreadWindows(GetCurrentThreadId(), &CloseMessageBox, 0);
}

}  // namespace

CInvestigationReport::CInvestigationReport(std::function<bool()> stop_requested)
    : m_stopRequested(std::move(stop_requested)) {}

void CInvestigationReport::AskToContinue() {
  // The question has no owner: the scan thread has no window, and the
  // program's frame belongs to a thread that may be waiting for this one.
  UINT_PTR timer = 0;
  if (m_stopRequested) {
    t_asking_stop = &m_stopRequested;
    timer = SetTimer(nullptr, 0, kPollMs, &WatchStopDuringQuestion);
  }
  std::string text = AfxLoadString(IDS_REPORT_COLLECTED);
  QxMessageBox(nullptr, text.c_str(), nullptr, MB_OK);
  if (timer) KillTimer(nullptr, timer);
  t_asking_stop = nullptr;
}

void CInvestigationReport::ReportWithheld(const ReportSet& withheld) {
  if (withheld.empty() || Stopped()) return;
  AskToContinue();
  if (Stopped()) return;

  auto* dialog_thread = new CDlgThread<CSendEmailDataDlg>();
  dialog_thread->m_bAutoDelete = FALSE;
  if (!dialog_thread->CreateThread()) {
    delete dialog_thread;
    return;
  }
  // The worker gets the dialog's window, so it must exist first; a dialog
  // that could not be made (or was closed at once) ends its thread.
  HWND dialog = nullptr;
  while ((dialog = dialog_thread->DialogWindow()) == nullptr &&
         WaitForSingleObject(dialog_thread->m_hThread, kPollMs) == WAIT_TIMEOUT) {
  }

  ReportWorkerParams params;
  params.dialog = dialog;
  params.reportSet = &withheld;
  unsigned id = 0;
  HANDLE worker = reinterpret_cast<HANDLE>(
      _beginthreadex(nullptr, 0, &ReportWorkerProc, &params, CREATE_SUSPENDED, &id));
  if (worker != nullptr) {
    SetThreadPriority(worker, THREAD_PRIORITY_NORMAL);
    ResumeThread(worker);
    // Without a time limit, as the mail client may keep the message open
    // for as long as the user likes; only a stop ends the wait early, once
    // the worker has let go of the report set.
    while (WaitForSingleObject(worker, kPollMs) == WAIT_TIMEOUT) {
      if (Stopped() && params.reportSetReleased.load()) break;
    }
    CloseHandle(worker);
  }

  dialog_thread->CloseDialog();
  WaitForSingleObject(dialog_thread->m_hThread, INFINITE);
  delete dialog_thread;
}
