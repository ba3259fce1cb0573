/*
 * Runs the information dialog for one finding. The three texts reach their controls through data
 * exchange, and the separator is stretched to the client width at start-up. The area above the
 * separator is painted white, and the labels and values on it get a white background. The Close
 * button ends the dialog with IDOK.
 */
#include "remedy/win/spyware_info_dlg.h"

#include "res/resource.h"

namespace {

// The labels and values that stand on the white panel.
constexpr int kWhiteLabels[] = {IDC_INFO_NAME_LABEL, IDC_INFO_URL_LABEL, IDC_INFO_DANGER_LABEL,
                                IDC_INFO_DESCRIPTION_LABEL, IDC_INFO_NAME, IDC_INFO_DANGER,
                                IDC_INFO_DESCRIPTION};

// Linear search of the seven ids; true for any control that sits on the white panel.
bool IsWhiteLabel(int id) {
  for (int label : kWhiteLabels)
    if (label == id) return true;
  return false;
}

}  // namespace

CSpywareInfoDlg::CSpywareInfoDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CSpywareInfoDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_INFO_NAME, m_strName);
  DDX_Text(dx, IDC_INFO_DANGER, m_strDanger);
  DDX_Text(dx, IDC_INFO_DESCRIPTION, m_strDescription);
}

BOOL CSpywareInfoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The separator runs across the whole client area.
  HWND line = GetDlgItem(IDC_INFO_LINE);
  if (line != nullptr) {
    RECT rect;
    ::GetWindowRect(line, &rect);
    ScreenToClient(&rect);
    RECT client;
    GetClientRect(&client);
    ::MoveWindow(line, client.left, rect.top, client.right - client.left, rect.bottom - rect.top, TRUE);
  }
  // The URL row stays hidden whatever the threat says.
  ::ShowWindow(GetDlgItem(IDC_INFO_URL_LABEL), SW_HIDE);
  ::ShowWindow(GetDlgItem(IDC_INFO_URL), SW_HIDE);
  return TRUE;
}

int CSpywareInfoDlg::PanelBottom() const {
  HWND line = GetDlgItem(IDC_INFO_LINE);
  // Without the separator there is no panel: 0 makes WM_PAINT skip the fill, since the bottom is
  // then not below the client top.
  if (line == nullptr) return 0;
  RECT rect;
  ::GetWindowRect(line, &rect);
  // Only the top edge is needed, so one point is mapped from screen to client coordinates.
  POINT top = {rect.left, rect.top};
  ::ScreenToClient(m_hWnd, &top);
  return top.y;
}

BOOL CSpywareInfoDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_INFO_CLOSE && HIWORD(wParam) == BN_CLICKED) {
    EndDialog(IDOK);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

LRESULT CSpywareInfoDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CTLCOLORSTATIC:
      // lParam is the static control being drawn. Returning a stock brush paints its background
      // white, and a stock object needs no freeing.
      if (IsWhiteLabel(::GetDlgCtrlID(reinterpret_cast<HWND>(lParam)))) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkColor(dc, RGB(255, 255, 255));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
      }
      break;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // The dialog's own painting is replaced: the strip from the client top down to the separator
      // is filled white. Returning 0 keeps CDialog::WindowProc from handling this message.
      HDC dc = BeginPaint(m_hWnd, &paint);
      RECT client;
      GetClientRect(&client);
      RECT panel = {client.left, client.top, client.right, PanelBottom()};
      if (panel.bottom > panel.top) FillRect(dc, &panel, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      EndPaint(m_hWnd, &paint);
      return 0;
    }
    default:
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
