// CGifAnimation is a static control that plays a GIF animation over the
// screen content beneath it: the quarantine progress dialog's picture.
#ifndef QX_UI_WIN_GIF_ANIMATION_H_
#define QX_UI_WIN_GIF_ANIMATION_H_

#include <windows.h>

#include "fw/win/controls.h"

class CGifAnimation : public CStatic {
 public:
  CGifAnimation();
  ~CGifAnimation() override;

  // The colour drawn as transparent (the owner passes magenta).
  void SetColorKey(COLORREF key);
  // Decodes the file; returns the number of frames, 0 when it cannot be read
  // or has no frame that decodes.
  int Load(const char* path);
  // Starts the animation thread when it is not running and there are at
  // least two frames.
  void Start();
  // Ends the animation thread; returns once it has ended.
  void Stop();

 private:
  COLORREF m_colorKey;
};

#endif  // QX_UI_WIN_GIF_ANIMATION_H_
