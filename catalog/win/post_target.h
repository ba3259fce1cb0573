// CPostTarget is where a worker reports to a window that may close before
// the worker ends: the window lets go of it first, and from then on the
// worker's posts are dropped instead of going to a handle that is gone.
#ifndef QX_CATALOG_WIN_POST_TARGET_H_
#define QX_CATALOG_WIN_POST_TARGET_H_

#include <windows.h>

class CPostTarget {
 public:
  explicit CPostTarget(HWND hwnd);
  ~CPostTarget();
  CPostTarget(const CPostTarget&) = delete;
  CPostTarget& operator=(const CPostTarget&) = delete;

  // Posts to the window unless it has let go; false when dropped.
  bool Post(UINT message, WPARAM wParam, LPARAM lParam);
  // Called by the window's thread before the window goes.
  void Release();

 private:
  CRITICAL_SECTION m_lock;
  HWND m_hWnd;
};

#endif  // QX_CATALOG_WIN_POST_TARGET_H_
