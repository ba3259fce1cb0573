// Thin wrappers of the standard and common controls the dialogs bind with
// DDX_Control: each adds only the calls the program makes on its control.
#ifndef QX_FW_WIN_CONTROLS_H_
#define QX_FW_WIN_CONTROLS_H_

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "fw/win/wnd.h"

// Button wrapper; GetCheck returns BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE as the button
// reports.
class CButton : public CWnd {
 public:
  int GetCheck() const { return static_cast<int>(::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0)); }
  // check takes the same BST_ values GetCheck returns.
  void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
  // Both image setters return the handle of the image shown before, or null.
  HICON SetIcon(HICON icon) {
    return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
  }
  HBITMAP SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
  }
};

// Static control wrapper; each setter replaces the shown image and returns the previous handle.
class CStatic : public CWnd {
 public:
  HBITMAP SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
  }
  HICON SetIcon(HICON icon) {
    return reinterpret_cast<HICON>(SendMessage(STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
  }
};

// Edit control wrapper; SetSel(0, -1) selects all text, and a start of -1 removes the selection.
class CEdit : public CWnd {
 public:
  void SetLimitText(UINT limit) { SendMessage(EM_LIMITTEXT, limit); }
  void SetSel(int start, int end) { SendMessage(EM_SETSEL, start, end); }
  void SetReadOnly(BOOL read_only = TRUE) { SendMessage(EM_SETREADONLY, read_only); }
};

// Progress bar wrapper; SetRange32 takes full 32-bit bounds, SetPos returns the previous position,
// and StepIt advances by the amount given to SetStep.
class CProgressCtrl : public CWnd {
 public:
  void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, lower, upper); }
  int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, pos)); }
  int GetPos() const { return static_cast<int>(::SendMessageA(m_hWnd, PBM_GETPOS, 0, 0)); }
  int SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, step)); }
  int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
};

// An image list owned by the object (destroyed with it unless detached).
class CImageList {
 public:
  // Starts empty; the destructor destroys whatever handle is still held.
  CImageList() : m_hImageList(nullptr) {}
  ~CImageList() { DeleteImageList(); }
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  // Index -1 appends the icon; returns its new index, or -1 on failure.
  int Add(HICON icon) { return ImageList_ReplaceIcon(m_hImageList, -1, icon); }
  int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
  BOOL DeleteImageList();
  BOOL Attach(HIMAGELIST list);
  HIMAGELIST Detach();
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }
  // Lets the object be passed wherever an HIMAGELIST is expected, such as SetImageList; ownership
  // stays with the object.
  operator HIMAGELIST() const { return m_hImageList; }

  // Null when empty; both Create and Attach require it to be null.
  HIMAGELIST m_hImageList;
};

class CListCtrl : public CWnd {
 public:
  // A zero mask in wParam makes styles replace every extended style at once; returns the previous
  // styles.
  DWORD SetExtendedStyle(DWORD styles) {
    return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, styles));
  }
  DWORD GetExtendedStyle() const {
    return static_cast<DWORD>(::SendMessageA(m_hWnd, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
  }
  // which is LVSIL_NORMAL, LVSIL_SMALL or LVSIL_STATE; returns the list set before.
  HIMAGELIST SetImageList(HIMAGELIST list, int which) {
    return reinterpret_cast<HIMAGELIST>(SendMessage(LVM_SETIMAGELIST, which, reinterpret_cast<LPARAM>(list)));
  }
  int InsertColumn(int column, const char* heading, int format = LVCFMT_LEFT, int width = -1);
  int InsertItem(int item, const char* text, int image = -1);
  BOOL SetItemText(int item, int sub_item, const char* text);
  std::string GetItemText(int item, int sub_item) const;
  BOOL SetItemData(int item, DWORD_PTR data);
  DWORD_PTR GetItemData(int item) const;
  int GetItemCount() const { return static_cast<int>(::SendMessageA(m_hWnd, LVM_GETITEMCOUNT, 0, 0)); }
  UINT GetSelectedCount() const { return static_cast<UINT>(::SendMessageA(m_hWnd, LVM_GETSELECTEDCOUNT, 0, 0)); }
  // The next item after `start` (-1: from the top) with the LVNI_ flags.
  int GetNextItem(int start, int flags) const {
    // With LVNI_SELECTED, calling from -1 and feeding each result back in until -1 visits every
    // selected row.
    return static_cast<int>(::SendMessageA(m_hWnd, LVM_GETNEXTITEM, start, MAKELPARAM(flags, 0)));
  }
  // The check box of a row in a list with LVS_EX_CHECKBOXES.
  BOOL GetCheck(int item) const;
  BOOL SetCheck(int item, BOOL check = TRUE);
  BOOL SetItemState(int item, UINT state, UINT mask);
  // mask chooses which state bits come back, such as LVIS_STATEIMAGEMASK for the check box.
  UINT GetItemState(int item, UINT mask) const {
    return static_cast<UINT>(::SendMessageA(m_hWnd, LVM_GETITEMSTATE, item, mask));
  }
  // Rows after the deleted one move down one index.
  BOOL DeleteItem(int item) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, item)); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
  BOOL SetColumnWidth(int column, int width) { return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, column, width)); }
};

class CTreeCtrl : public CWnd {
 public:
  // which is TVSIL_NORMAL or TVSIL_STATE; returns the list set before.
  HIMAGELIST SetImageList(HIMAGELIST list, int which) {
    return reinterpret_cast<HIMAGELIST>(SendMessage(TVM_SETIMAGELIST, which, reinterpret_cast<LPARAM>(list)));
  }
  // The defaults append a top-level item and give it image 0 of the normal image list, selected or
  // not.
  HTREEITEM InsertItem(const char* text, int image = 0, int selected_image = 0, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM after = TVI_LAST);
  // Each navigator returns null at the end, so a sibling walk runs from GetChildItem(parent)
  // through GetNextSiblingItem until null.
  HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
  HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
  // code is a TVGN_ value; item is ignored for TVGN_ROOT.
  HTREEITEM GetNextItem(HTREEITEM item, UINT code) const {
    return reinterpret_cast<HTREEITEM>(::SendMessageA(m_hWnd, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
  }
  std::string GetItemText(HTREEITEM item) const;
  // The check box of an item in a tree with TVS_CHECKBOXES.
  BOOL GetCheck(HTREEITEM item) const;
  BOOL SetCheck(HTREEITEM item, BOOL check = TRUE);
  // Passing TVI_ROOT as the item deletes every item in the tree.
  BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT))); }
  // Counts the items at every level, not only the top-level ones.
  int GetCount() const { return static_cast<int>(::SendMessageA(m_hWnd, TVM_GETCOUNT, 0, 0)); }
};

#endif  // QX_FW_WIN_CONTROLS_H_
