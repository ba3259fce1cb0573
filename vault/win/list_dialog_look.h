// The look the ignore list and the quarantine list share: a green page title
// over a list of gridlined full rows with the finding kinds' icons.
#ifndef QX_VAULT_WIN_LIST_DIALOG_LOOK_H_
#define QX_VAULT_WIN_LIST_DIALOG_LOOK_H_

class CListCtrl;
class CTitleLabel;

// Gives the bound title label and list their look; the dialog adds the columns.
void ApplyListDialogLook(CTitleLabel& title, CListCtrl& list);

#endif  // QX_VAULT_WIN_LIST_DIALOG_LOOK_H_
