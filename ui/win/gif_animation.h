// CGifAnimation is a static control that plays a GIF animation over the
// screen content beneath it: the quarantine progress dialog's picture.
#ifndef QX_UI_WIN_GIF_ANIMATION_H_
#define QX_UI_WIN_GIF_ANIMATION_H_

#include <windows.h>

#include <memory>

#include "fw/win/controls.h"
#include "fw/win/thread.h"
#include "ui/gif_decoder.h"

class CGifAnimation : public CStatic {
 public:
  CGifAnimation();
  ~CGifAnimation() override;

  // The colour drawn as transparent (the owner passes magenta).
  void SetColorKey(COLORREF key);
  // Decodes the file; returns the number of frames, 0 when it cannot be read
  // or has no frame that decodes. A running animation is stopped first.
  int Load(const char* path);
  // Starts the animation thread when it is not running and there are at
  // least two frames.
  void Start();
  // Ends the animation thread; returns once it has ended, at once even when
  // the thread is waiting out a long frame delay.
  void Stop();

  int FrameCount() const { return static_cast<int>(m_image.frames.size()); }
  int CurrentFrame() const { return static_cast<int>(m_nFrame); }
  bool IsRunning() const { return m_bRunning != 0; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend class CGifAnimationThread;

  // One off-screen drawing surface of the control's size.
  struct Surface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
  };

  void Paint(HDC dc);
  // Makes the three surfaces for a control of cx by cy and captures what
  // lies beneath it.
  void PrepareSurfaces(HDC dc, int cx, int cy);
  void ReleaseSurfaces();
  void ClearFrameSurface();
  void DrawFrame(const GifFrame& frame);
  // The animation thread's body: shows each frame in turn until stopped.
  int Animate();

  GifImage m_image;
  COLORREF m_colorKey;
  volatile LONG m_nFrame;  // written by the animation thread, read when painting
  volatile LONG m_nLoops;
  int m_nLoopLimit;  // 0: endless

  Surface m_background;  // what lay beneath the control at its first paint
  Surface m_composed;    // the background with the frame keyed over it
  Surface m_frame;       // the frames drawn one over another
  int m_cx, m_cy;

  std::unique_ptr<CWinThread> m_pThread;
  HANDLE m_hStop;  // set to end the thread, also in the middle of a delay
  volatile LONG m_bRunning;
};

#endif  // QX_UI_WIN_GIF_ANIMATION_H_
