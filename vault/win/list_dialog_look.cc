#include "vault/win/list_dialog_look.h"

#include "fw/win/controls.h"
#include "remedy/win/kind_images.h"
#include "ui/win/page_look.h"
#include "ui/win/title_label.h"

namespace {

// The list dialogs' titles are green.
constexpr COLORREF kListTitleColour = RGB(0, 127, 0);

}  // namespace

void ApplyListDialogLook(CTitleLabel& title, CListCtrl& list) {
  ApplyPageTitleLook(title);
  title.SetTextColor(kListTitleColour);
  list.SetImageList(KindImageList(), LVSIL_SMALL);
  list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
}
