/*
 * Builds the single kind-icon image list on first use, maps item kinds to its positions and adds
 * the finding columns.
 */
#include "ui/win/kind_images.h"

#include "fw/win/module.h"
#include "res/resource.h"

namespace {

// Image list positions of the kind icons, in the order they are added.
constexpr int kKindIcons[] = {IDI_KIND_COOKIE, IDI_KIND_MODULE, IDI_KIND_FILE,
                              IDI_KIND_FOLDER, IDI_KIND_PROCESS, IDI_KIND_REGISTRY};

}  // namespace

CImageList& KindImageList() {
  static CImageList images;
  // Only while no list exists; if Create fails, the next call tries again.
  if (images.GetSafeHandle() == nullptr && images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4)) {
    for (int id : kKindIcons) {
      HICON icon = static_cast<HICON>(
          LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
      images.Add(icon);
      // The image list keeps its own copy of the icon, so the loaded one is destroyed after
      // adding.
      if (icon != nullptr) DestroyIcon(icon);
    }
  }
  return images;
}

int KindIconIndex(int kind) {
  // Kind 0 gives 4 (process), kinds 2 and 3 both give 5 (registry), kind 6 gives 0 (cookie), and
  // kind 7 gives -1.
  static const int kIndex[] = {4, 1, 5, 5, 2, 3, 0};
  return kind >= 0 && kind <= 6 ? kIndex[kind] : -1;
}

void InsertFindingColumns(CListCtrl& list) {
  list.InsertColumn(0, AfxLoadString(IDS_COLUMN_ADWARE_NAME).c_str(), LVCFMT_LEFT, 100);
  list.InsertColumn(1, AfxLoadString(IDS_COLUMN_TYPE).c_str(), LVCFMT_LEFT, 80);
  list.InsertColumn(2, AfxLoadString(IDS_COLUMN_DANGER_LEVEL).c_str(), LVCFMT_LEFT, 80);
  list.InsertColumn(3, AfxLoadString(IDS_COLUMN_PATH).c_str(), LVCFMT_LEFT, 300);
}
