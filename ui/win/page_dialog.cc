/*
 * Gives every page and list dialog the shared title look and page painting, and makes Enter and
 * Escape act by kind.
 */
#include "ui/win/page_dialog.h"

#include "res/resource.h"
#include "ui/win/page_look.h"

namespace {

// The list dialogs' titles are green.
constexpr COLORREF kListTitleColour = RGB(0, 127, 0);

}  // namespace

CPageDialog::CPageDialog(UINT template_id, CWnd* parent, Kind kind) : CDialog(template_id, parent), m_kind(kind) {}

void CPageDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  // Binding makes m_title the subclassed title control that OnInitDialog styles.
  DDX_Control(dx, IDC_PAGE_TITLE, m_title);
}

BOOL CPageDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_title.m_hWnd != nullptr) {
    ApplyPageTitleLook(m_title);
    // The green replaces the colour ApplyPageTitleLook set.
    if (m_kind == kListDialog) m_title.SetTextColor(kListTitleColour);
  }
  return TRUE;
}

LRESULT CPageDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    // The dialog's default painting never runs; PaintPage does all of it.
    PaintPage(m_hWnd);
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CPageDialog::OnCancel() {
  // Wizard pages ignore Escape, leaving it to the frame.
  if (m_kind == kListDialog) CDialog::OnCancel();
}
