#include "report/win/report_worker.h"

#include <memory>

#include "base/env.h"
#include "base/unique_name.h"
#include "base/win/program_settings.h"
#include "fw/win/module.h"
#include "report/mail_message.h"
#include "report/report_file.h"
#include "report/win/mail_session.h"
#include "res/resource.h"

namespace {

constexpr char kMailProfile[] = "Quellix Profile";

// Creates or truncates the file and writes the text; false when it cannot
// be opened (the path is mailed all the same).
bool WriteReportFile(const std::string& path, const std::string& text) {
  std::unique_ptr<WritableFile> file = Env::Default()->NewWritableFile(path);
  if (!file) return false;
  file->Append(text);
  file->Close();
  return true;
}

}  // namespace

std::string NewReportPath() {
  char temp[260];
  DWORD n = GetTempPathA(sizeof temp, temp);
  std::string folder = n > 0 && n < sizeof temp ? std::string(temp, n) : std::string();
  return folder + NewUuidText() + ".txt";
}

unsigned __stdcall ReportWorkerProc(void* raw) {
  auto* params = static_cast<ReportWorkerParams*>(raw);
  HWND dialog = params->dialog;
  Sleep(200);
  std::string generating = AfxLoadString(IDS_REPORT_GENERATING);
  std::string sending = AfxLoadString(IDS_REPORT_SENDING);
  if (dialog) SetDlgItemTextA(dialog, IDC_SEND_EMAIL_STATUS, generating.c_str());

  CMailMessage message = MakeReportMessage(ConfiguredReportAddress());
  std::string path = NewReportPath();
  WriteReportFile(path, ReportText(*params->reportSet));
  // From here on the worker needs nothing of its caller's: a caller that
  // has to go (the program is closing) need not wait for the mail client.
  params->reportSetReleased.store(true);

  message.AddAttachment(path);
  if (dialog) SetDlgItemTextA(dialog, IDC_SEND_EMAIL_STATUS, sending.c_str());

  CMailSession session;
  if (session.IsAvailable() && session.Logon(kMailProfile, "", dialog)) {
    // Sent or declined, the report has been offered: the file goes.
    session.Send(message);
    session.Logoff();
    DeleteFileA(path.c_str());
  }
  return 0;
}
