/*
 * Runs the advice form: its coloured fields, its background picture and its three buttons. Send
 * reads the fields and checks them with CheckAdviceFields. It then shows the modal sending window
 * and reports the window's result code in a message box. Clear restores the defaults, and Close
 * cancels the dialog.
 */
#include "catalog/win/send_advice_dlg.h"

#include <commctrl.h>

#include "catalog/advice_form.h"
#include "catalog/win/send_advice_thread.h"
#include "catalog/win/sending_dlg.h"
#include "fw/win/message_box.h"
#include "fw/win/module.h"
#include "res/gallimo_resource.h"

namespace {

// The From, Application, Version and Message fields share one colour in and out of focus; the To
// field is grey instead.
const COLORREF kFieldColour = RGB(170, 200, 230);
const COLORREF kFixedFieldColour = RGB(200, 200, 200);

// A box over the form with the library's own text and caption.
void Tell(HWND form, UINT text, UINT caption, UINT icon) {
  QxMessageBox(form, AfxLoadString(text).c_str(), AfxLoadString(caption).c_str(), MB_OK | icon);
}

}  // namespace

CSendAdviceDlg::CSendAdviceDlg(const std::string& app_name, const std::string& app_version, HWND parent)
    : CBitmapDialog(IDD_SEND_ADVICE, parent), m_strAppName(app_name), m_strAppVersion(app_version) {}

void CSendAdviceDlg::DoDataExchange(CDataExchange* dx) {
  CBitmapDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_ADVICE_FROM, m_editFrom);
  DDX_Control(dx, IDC_ADVICE_TO, m_editTo);
  DDX_Control(dx, IDC_ADVICE_APPLICATION, m_editApplication);
  DDX_Control(dx, IDC_ADVICE_VERSION, m_editVersion);
  DDX_Control(dx, IDC_ADVICE_MESSAGE, m_editMessage);
}

BOOL CSendAdviceDlg::OnInitDialog() {
  CBitmapDialog::OnInitDialog();
  COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  for (CColourEdit* edit : {&m_editFrom, &m_editApplication, &m_editVersion, &m_editMessage})
    edit->SetColours(kFieldColour, kFieldColour, text);
  m_editTo.SetColours(kFixedFieldColour, kFixedFieldColour, text);
  // A missing bitmap is ignored, and the dialog keeps its plain colour.
  SetBitmap(IDB_ADVICE_BACKGROUND);
  SetDefaults();
  return TRUE;
}

void CSendAdviceDlg::SetDefaults() {
  std::string application = m_strAppName;
  if (application.empty()) {
    // With no name given, the title of the window that owns the dialog stands in, cut to 255
    // characters. Without an owner the field stays empty.
    HWND parent = ::GetWindow(m_hWnd, GW_OWNER);
    char title[256] = "";
    if (parent) ::GetWindowTextA(parent, title, sizeof title);
    application = title;
  }
  SetDlgItemText(IDC_ADVICE_FROM, AfxLoadString(IDS_ADVICE_FROM_DEFAULT).c_str());
  SetDlgItemText(IDC_ADVICE_TO, AfxLoadString(IDS_ADVICE_TO_DEFAULT).c_str());
  SetDlgItemText(IDC_ADVICE_APPLICATION, application.c_str());
  SetDlgItemText(IDC_ADVICE_VERSION, m_strAppVersion.c_str());
  // Clear empties the message but refills every other field, overwriting what the user typed.
  SetDlgItemText(IDC_ADVICE_MESSAGE, "");
}

BOOL CSendAdviceDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_ADVICE_SEND:
        OnSend();
        return TRUE;
      case IDC_ADVICE_CLEAR:
        SetDefaults();
        return TRUE;
      case IDC_ADVICE_CLOSE:
        OnCancel();
        return TRUE;
    }
  }
  return CBitmapDialog::OnCommand(wParam, lParam);
}

void CSendAdviceDlg::OnSend() {
  std::string from = GetDlgItemText(IDC_ADVICE_FROM);
  std::string application = GetDlgItemText(IDC_ADVICE_APPLICATION);
  std::string message = GetDlgItemText(IDC_ADVICE_MESSAGE);
  std::string version = GetDlgItemText(IDC_ADVICE_VERSION);
  // The checks see the untrimmed text; the body builder trims it later.
  switch (CheckAdviceFields(from, application, message)) {
    case AdviceCheck::kEmptyField:
      Tell(m_hWnd, IDS_ADVICE_EMPTY_FIELD, IDS_CAPTION_ERROR, MB_ICONERROR);
      return;
    case AdviceCheck::kAddressInFrom:
      Tell(m_hWnd, IDS_ADVICE_ADDRESS_IN_FROM, IDS_CAPTION_ERROR, MB_ICONERROR);
      return;
    case AdviceCheck::kOk:
      break;
  }
  // The sending window's progress bar and tool tip.
  INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&classes);
  // Send stays disabled while the modal sending window blocks here, so a second request cannot
  // start. It is re-enabled afterwards, whatever the result.
  HWND send = GetDlgItem(IDC_ADVICE_SEND);
  ::EnableWindow(send, FALSE);
  // The sending window gets From, a subject made of the application and version, and the message.
  // The To field is never read.
  CSendingDlg sending(m_hWnd, AfxLoadString(IDS_ADVICE_SENDING), from, AdviceSubject(application, version), message);
  switch (sending.DoModal()) {
    case kAdviceSent:
      Tell(m_hWnd, IDS_ADVICE_SENT, IDS_CAPTION_SUCCESS, MB_ICONINFORMATION);
      break;
    case kAdviceCancelled:
      Tell(m_hWnd, IDS_ADVICE_CANCELLED, IDS_CAPTION_INFORMATION, MB_ICONINFORMATION);
      break;
    case kAdviceNotSent:
      Tell(m_hWnd, IDS_ADVICE_NOT_SENT, IDS_CAPTION_CONNECTION_PROBLEM, MB_ICONERROR);
      break;
  }
  ::EnableWindow(send, TRUE);
}
