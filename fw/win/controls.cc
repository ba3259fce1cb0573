/*
 * Implements the control wrappers' message calls: each fills a list view or tree view item
 * structure with just the fields its mask names and sends it to the control. The image list
 * wrapper holds one handle that it owns until it is destroyed or detached. The text readers copy
 * into a local buffer, and the list view reader grows that buffer until the text fits. Check boxes
 * are read and written as state image 2 (checked) or 1 (unchecked), stored from bit 12 of the item
 * state.
 */
#include "fw/win/controls.h"

#include <vector>

// Refuses to create over a held list, so no handle is lost; DeleteImageList or Detach must come
// first.
BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
  if (m_hImageList) return FALSE;
  m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
  return m_hImageList != nullptr;
}

// FALSE when nothing is held; otherwise the handle is forgotten even if destroying it failed.
BOOL CImageList::DeleteImageList() {
  if (!m_hImageList) return FALSE;
  BOOL ok = ImageList_Destroy(m_hImageList);
  m_hImageList = nullptr;
  return ok;
}

// Takes ownership only when the wrapper is empty and list is non-null; the destructor then
// destroys it.
BOOL CImageList::Attach(HIMAGELIST list) {
  if (m_hImageList || !list) return FALSE;
  m_hImageList = list;
  return TRUE;
}

// Gives ownership back to the caller and leaves the wrapper empty, so its destructor destroys
// nothing.
HIMAGELIST CImageList::Detach() {
  HIMAGELIST list = m_hImageList;
  m_hImageList = nullptr;
  return list;
}

// A negative width leaves LVCF_WIDTH out of the mask, so the control keeps its own width. Returns
// the new column's index, or -1.
int CListCtrl::InsertColumn(int column, const char* heading, int format, int width) {
  LVCOLUMNA col = {};
  col.mask = LVCF_TEXT | LVCF_FMT | LVCF_SUBITEM;
  col.fmt = format;
  col.pszText = const_cast<char*>(heading);
  col.iSubItem = column;
  if (width >= 0) {
    col.mask |= LVCF_WIDTH;
    col.cx = width;
  }
  return static_cast<int>(SendMessage(LVM_INSERTCOLUMNA, column, reinterpret_cast<LPARAM>(&col)));
}

// The default image -1 leaves LVIF_IMAGE out. Returns the new row's index, or -1 on failure.
int CListCtrl::InsertItem(int item, const char* text, int image) {
  LVITEMA row = {};
  row.mask = LVIF_TEXT;
  row.iItem = item;
  row.pszText = const_cast<char*>(text);
  if (image >= 0) {
    row.mask |= LVIF_IMAGE;
    row.iImage = image;
  }
  return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&row)));
}

// LVM_SETITEMTEXTA takes the row in wParam and reads only iSubItem and pszText, so no mask is set.
BOOL CListCtrl::SetItemText(int item, int sub_item, const char* text) {
  LVITEMA row = {};
  row.iSubItem = sub_item;
  row.pszText = const_cast<char*>(text);
  return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTA, item, reinterpret_cast<LPARAM>(&row)));
}

std::string CListCtrl::GetItemText(int item, int sub_item) const {
  // The list copies at most the buffer; grow until the text fits.
  for (int size = 256;; size *= 2) {
    std::vector<char> buffer(size);
    LVITEMA row = {};
    row.iSubItem = sub_item;
    row.pszText = buffer.data();
    row.cchTextMax = size;
    int n = static_cast<int>(::SendMessageA(m_hWnd, LVM_GETITEMTEXTA, item, reinterpret_cast<LPARAM>(&row)));
    // The count excludes the terminator, so n reaching size - 1 means the text may have been cut.
    // The buffer then doubles (256, 512, ...) until 1 << 20, where a longer text comes back cut.
    if (n < size - 1 || size >= (1 << 20)) return std::string(buffer.data(), n > 0 ? n : 0);
  }
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
  LVITEMA row = {};
  row.mask = LVIF_PARAM;
  row.iItem = item;
  row.lParam = static_cast<LPARAM>(data);
  return static_cast<BOOL>(SendMessage(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&row)));
}

// A missing item also yields 0, the same as stored data of 0.
DWORD_PTR CListCtrl::GetItemData(int item) const {
  LVITEMA row = {};
  row.mask = LVIF_PARAM;
  row.iItem = item;
  if (!::SendMessageA(m_hWnd, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&row))) return 0;
  return static_cast<DWORD_PTR>(row.lParam);
}

// The state image index sits in bits 12 to 15 of the state, hence the shift by 12.
BOOL CListCtrl::GetCheck(int item) const {
  // The check box is state image 2 (checked) or 1 (unchecked).
  return (GetItemState(item, LVIS_STATEIMAGEMASK) >> 12) == 2;
}

BOOL CListCtrl::SetCheck(int item, BOOL check) {
  return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}

// mask chooses which state bits change; all others keep their values.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  LVITEMA row = {};
  row.state = state;
  row.stateMask = mask;
  return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&row)));
}

HTREEITEM CTreeCtrl::InsertItem(const char* text, int image, int selected_image, HTREEITEM parent,
                                HTREEITEM after) {
  TVINSERTSTRUCTA insert = {};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  insert.item.pszText = const_cast<char*>(text);
  insert.item.iImage = image;
  insert.item.iSelectedImage = selected_image;
  return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

// Text longer than the 1024-byte buffer comes back as far as the control copied it; a failed read
// gives an empty string.
std::string CTreeCtrl::GetItemText(HTREEITEM item) const {
  char buffer[1024];
  TVITEMA tv = {};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = buffer;
  tv.cchTextMax = sizeof buffer;
  if (!::SendMessageA(m_hWnd, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv))) return std::string();
  return std::string(buffer);
}

// FALSE both for an unchecked item and for an item that cannot be read.
BOOL CTreeCtrl::GetCheck(HTREEITEM item) const {
  TVITEMA tv = {};
  tv.mask = TVIF_HANDLE | TVIF_STATE;
  tv.hItem = item;
  tv.stateMask = TVIS_STATEIMAGEMASK;
  if (!::SendMessageA(m_hWnd, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv))) return FALSE;
  return ((tv.state & TVIS_STATEIMAGEMASK) >> 12) == 2;
}

// stateMask limits the change to the state image bits, so selection and expansion stay as they
// are.
BOOL CTreeCtrl::SetCheck(HTREEITEM item, BOOL check) {
  TVITEMA tv = {};
  tv.mask = TVIF_HANDLE | TVIF_STATE;
  tv.hItem = item;
  tv.stateMask = TVIS_STATEIMAGEMASK;
  tv.state = INDEXTOSTATEIMAGEMASK(check ? 2 : 1);
  return static_cast<BOOL>(SendMessage(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv)));
}
