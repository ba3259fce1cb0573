/*
 * Plays a decoded GIF over a snapshot of what the parent shows beneath the control. A worker
 * thread (Animate) only advances m_nFrame, counts loops and invalidates the window. All GDI work
 * happens in Paint on the window's thread. Paint keeps three memory surfaces: the captured
 * background, the frames drawn one over another on a colour-key fill, and a composition of the two
 * that is copied to the screen in one blit. Start, Stop and Load must run on the window's thread,
 * and Stop must finish before the image or the surfaces are replaced.
 */
#include "ui/win/gif_animation.h"

#include <string>

#include "base/env.h"

// The animation thread: it only marks the control for painting and waits;
// all drawing happens on the control's own thread.
class CGifAnimationThread : public CWinThread {
 public:
  // With auto-delete off, the object outlives Run; m_pThread owns it, and Stop still waits on its
  // m_hThread after the body returns.
  explicit CGifAnimationThread(CGifAnimation* control) : m_pControl(control) { m_bAutoDelete = FALSE; }
  BOOL InitInstance() override { return TRUE; }
  int Run() override { return m_pControl->Animate(); }

 private:
  CGifAnimation* m_pControl;
};

// The stop event is manual-reset and starts unsignalled, so once set it stays set until Start
// resets it.
CGifAnimation::CGifAnimation()
    : m_colorKey(RGB(255, 0, 255)),
      m_nFrame(0),
      m_nLoops(0),
      m_nLoopLimit(0),
      m_cx(0),
      m_cy(0),
      m_hStop(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_bRunning(0) {}

// The thread is ended first, because it waits on m_hStop and invalidates the window.
CGifAnimation::~CGifAnimation() {
  Stop();
  ReleaseSurfaces();
  if (m_hStop) CloseHandle(m_hStop);
}

void CGifAnimation::SetColorKey(COLORREF key) {
  m_colorKey = key;
  // Refilling with the new key drops the frames drawn so far; otherwise pixels of the old key
  // colour would now show as opaque.
  ClearFrameSurface();
  if (m_hWnd) Invalidate(FALSE);
}

int CGifAnimation::Load(const char* path) {
  // The thread holds a reference to m_image.frames, so it must end before the image is replaced.
  Stop();
  m_image = GifImage();
  std::string data;
  // A null path or an unreadable file leaves the empty image, so Load returns 0.
  if (path && Env::Default()->ReadFileToString(path, &data)) m_image = DecodeGif(data);
  m_nFrame = 0;
  ClearFrameSurface();
  if (m_hWnd) Invalidate(FALSE);
  return FrameCount();
}

void CGifAnimation::Start() {
  // The thread invalidates m_hWnd and waits on m_hStop, so both must exist; a single frame needs
  // no thread.
  if (m_bRunning || m_image.frames.size() < 2 || !m_hWnd || !m_hStop) return;
  Stop();  // a thread that ended by itself is still to be collected
  // The event is still set from the last Stop; without this reset, the new thread's first wait
  // would return at once.
  ResetEvent(m_hStop);
  // Set before the thread exists, so IsRunning is true at once; Animate clears it as it ends.
  m_bRunning = 1;
  m_pThread = std::make_unique<CGifAnimationThread>(this);
  if (!m_pThread->CreateThread()) {
    m_pThread.reset();
    m_bRunning = 0;
  }
}

void CGifAnimation::Stop() {
  if (!m_pThread) return;
  // Wakes Animate's wait at once, even in the middle of a long frame delay.
  SetEvent(m_hStop);
  WaitForSingleObject(m_pThread->m_hThread, INFINITE);
  m_pThread.reset();
}

int CGifAnimation::Animate() {
  HWND hwnd = m_hWnd;
  const std::vector<GifFrame>& frames = m_image.frames;
  bool stopped = false;
  // A limit of 2 with 3 frames shows 0,1,2,0,1,2; the count then reaches 2 and the loop ends.
  while (!stopped && (m_nLoopLimit == 0 || m_nLoops < m_nLoopLimit)) {
    for (size_t i = 0; i < frames.size() && !stopped; ++i) {
      // Paint reads m_nFrame on the window's thread, so the write is atomic.
      InterlockedExchange(&m_nFrame, static_cast<LONG>(i));
      InvalidateRect(hwnd, nullptr, FALSE);
      // Any result other than a timeout ends the loop, whether the event was set or the wait
      // failed.
      stopped = WaitForSingleObject(m_hStop, static_cast<DWORD>(frames[i].PlayDelayMs())) != WAIT_TIMEOUT;
    }
    // A stopped pass is not counted as a loop.
    if (!stopped) InterlockedIncrement(&m_nLoops);
  }
  // Puts the control back on the first frame and repaints, so an ended animation shows frame 0.
  InterlockedExchange(&m_nFrame, 0);
  InterlockedExchange(&m_nLoops, 0);
  InvalidateRect(hwnd, nullptr, FALSE);
  InterlockedExchange(&m_bRunning, 0);
  return 0;
}

void CGifAnimation::PrepareSurfaces(HDC dc, int cx, int cy) {
  ReleaseSurfaces();
  // Each surface is a memory DC with a cx-by-cy bitmap compatible with the paint DC; the bitmap it
  // displaces is kept for ReleaseSurfaces.
  for (Surface* s : {&m_background, &m_composed, &m_frame}) {
    s->dc = CreateCompatibleDC(dc);
    s->bitmap = CreateCompatibleBitmap(dc, cx, cy);
    s->old = SelectObject(s->dc, s->bitmap);
  }
  m_cx = cx;
  m_cy = cy;
  // What the parent shows beneath the control, read from its window.
  HWND parent = ::GetParent(m_hWnd);
  HDC parent_dc = ::GetDC(parent);
  POINT origin = {0, 0};
  // Turns the control's client origin into parent client coordinates, where the snapshot is taken.
  MapWindowPoints(m_hWnd, parent, &origin, 1);
  BitBlt(m_background.dc, 0, 0, cx, cy, parent_dc, origin.x, origin.y, SRCCOPY);
  ::ReleaseDC(parent, parent_dc);
  // The new frame bitmap starts as all key colour, so it is transparent until frames cover it.
  ClearFrameSurface();
}

void CGifAnimation::ReleaseSurfaces() {
  for (Surface* s : {&m_background, &m_composed, &m_frame}) {
    if (s->dc) {
      // The original object goes back first, because a bitmap still selected into a DC cannot be
      // deleted.
      SelectObject(s->dc, s->old);
      DeleteDC(s->dc);
    }
    if (s->bitmap) DeleteObject(s->bitmap);
    *s = Surface();
  }
  // Zero sizes, together with the null DCs, make the next Paint rebuild the surfaces.
  m_cx = m_cy = 0;
}

// Parts of the screen that no frame has covered yet show the background.
void CGifAnimation::ClearFrameSurface() {
  // Before the first paint there is no surface to fill.
  if (!m_frame.dc) return;
  HBRUSH key = CreateSolidBrush(m_colorKey);
  RECT all = {0, 0, m_cx, m_cy};
  FillRect(m_frame.dc, &all, key);
  DeleteObject(key);
}

void CGifAnimation::DrawFrame(const GifFrame& frame) {
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } info = {};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = frame.width;
  // A negative height makes the first row of frame.pixels the top row.
  info.header.biHeight = -frame.height;  // top-down
  info.header.biPlanes = 1;
  info.header.biBitCount = 8;
  info.header.biCompression = BI_RGB;
  info.header.biClrUsed = 256;
  for (size_t i = 0; i < frame.palette.size() && i < 256; ++i) {
    info.colours[i].rgbBlue = frame.palette[i].blue;
    info.colours[i].rgbGreen = frame.palette[i].green;
    info.colours[i].rgbRed = frame.palette[i].red;
  }
  // Draws at the frame's own offset onto m_frame without clearing it, so each frame lies over the
  // ones before it.
  SetDIBitsToDevice(m_frame.dc, frame.left, frame.top, frame.width, frame.height, 0, 0, 0, frame.height,
                    frame.pixels.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
}

void CGifAnimation::Paint(HDC dc) {
  RECT client;
  GetClientRect(&client);
  int cx = client.right, cy = client.bottom;
  if (cx <= 0 || cy <= 0) return;
  // Rebuilt on the first paint and on any size change; this also retakes the background snapshot.
  if (!m_background.dc || cx != m_cx || cy != m_cy) PrepareSurfaces(dc, cx, cy);
  // Read once, so the range check and the draw see the same index while the thread changes it.
  LONG index = m_nFrame;
  if (index >= 0 && index < FrameCount()) DrawFrame(m_image.frames[index]);
  BitBlt(m_composed.dc, 0, 0, cx, cy, m_background.dc, 0, 0, SRCCOPY);
  // Pixels of the key colour let the background show through; with no frames, only the background
  // is shown.
  if (FrameCount() > 0) GdiTransparentBlt(m_composed.dc, 0, 0, cx, cy, m_frame.dc, 0, 0, cx, cy, m_colorKey);
  // Composing off-screen and copying once keeps the screen from showing half-drawn states.
  BitBlt(dc, 0, 0, cx, cy, m_composed.dc, 0, 0, SRCCOPY);
}

LRESULT CGifAnimation::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(m_hWnd, &ps);
      Paint(dc);
      EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // painted whole in WM_PAINT
    case WM_DESTROY:
      // The thread must not outlive the window it marks for painting.
      Stop();
      // Dropping the surfaces makes a recreated window capture its background again.
      ReleaseSurfaces();
      break;
  }
  return CStatic::WindowProc(message, wParam, lParam);
}
