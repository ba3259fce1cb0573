// The program's one image list of item-kind icons, shared by the results
// page, the ignore list and the quarantine list, and the finding columns
// the first two share. A list control given it
// must have LVS_SHAREIMAGELISTS, or the first one destroyed takes it along.
#ifndef QX_UI_WIN_KIND_IMAGES_H_
#define QX_UI_WIN_KIND_IMAGES_H_

#include "fw/win/controls.h"

// Made on first use, 16 x 16 in 32-bit colour with a mask, with the icons
// of cookie, module, file, folder, process and registry at 0 to 5; kept for
// the rest of the process.
CImageList& KindImageList();

// The icon of an item kind 0 to 6 in that list; -1 for another kind.
int KindIconIndex(int kind);

// Adds the four columns of a finding: "Adware Name", "Type", "Danger Level"
// and "Path".
void InsertFindingColumns(CListCtrl& list);

#endif  // QX_UI_WIN_KIND_IMAGES_H_
