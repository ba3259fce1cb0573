// The list the ignore list and the quarantine list share: gridlined full
// rows with the finding kinds' icons (their page look is CPageDialog's).
#ifndef QX_VAULT_WIN_LIST_DIALOG_LOOK_H_
#define QX_VAULT_WIN_LIST_DIALOG_LOOK_H_

class CListCtrl;

// Gives the bound list its look; the dialog adds the columns.
void ApplyListDialogLook(CListCtrl& list);

#endif  // QX_VAULT_WIN_LIST_DIALOG_LOOK_H_
