/*
 * Adds gridlines and full-row selection to the list's existing extended styles and sets the kind
 * icons.
 */
#include "vault/win/list_dialog_look.h"

#include "fw/win/controls.h"
#include "ui/win/kind_images.h"

void ApplyListDialogLook(CListCtrl& list) {
  list.SetImageList(KindImageList(), LVSIL_SMALL);
  list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
}
