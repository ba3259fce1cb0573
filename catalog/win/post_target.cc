/*
 * Guards a window handle with a critical section so that a post and a release never overlap. After
 * Release, Post returns false without posting.
 */
#include "catalog/win/post_target.h"

CPostTarget::CPostTarget(HWND hwnd) : m_hWnd(hwnd) { InitializeCriticalSection(&m_lock); }

CPostTarget::~CPostTarget() { DeleteCriticalSection(&m_lock); }

bool CPostTarget::Post(UINT message, WPARAM wParam, LPARAM lParam) {
  EnterCriticalSection(&m_lock);
  bool posted = m_hWnd && PostMessageA(m_hWnd, message, wParam, lParam);
  LeaveCriticalSection(&m_lock);
  return posted;
}

void CPostTarget::Release() {
  EnterCriticalSection(&m_lock);
  m_hWnd = nullptr;
  LeaveCriticalSection(&m_lock);
}
