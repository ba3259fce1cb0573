// CAboutCtrl is the about window's picture: the background with the logo
// swaying across it and the credits rising over it, a frame every 40 ms.
// A click on it is reported to the parent (SS_NOTIFY).
#ifndef QX_ABOUT_WIN_ABOUT_CTRL_H_
#define QX_ABOUT_WIN_ABOUT_CTRL_H_

#include <windows.h>

#include <string>

#include "about/about_motion.h"
#include "fw/win/controls.h"

class CAboutCtrl : public CStatic {
 public:
  static constexpr UINT_PTR kFrameTimer = 1;

  CAboutCtrl();
  ~CAboutCtrl() override;  // deletes the drawing surfaces

  // Lines split at LF; a leading tab makes a heading, a leading CR an
  // emphasised line.
  void SetCreditsText(const std::string& text) { m_strText = text; }
  const std::string& CreditsText() const { return m_strText; }

  // Once the control is bound: loads the pictures, takes the background's
  // size (whatever the dialog units came to), renders the credits and
  // starts the frames.
  void Start();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // A memory surface: a DC with its own bitmap selected.
  struct Surface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
  };
  static bool MakeSurface(HDC screen, HBITMAP bitmap, Surface* surface);
  static void FreeSurface(Surface* surface);
  void FreeSurfaces();

  void RenderCredits(HDC screen);
  void DrawFrame();

  std::string m_strText;
  Surface m_logo;
  Surface m_background;
  Surface m_credits;
  Surface m_back;
  AboutGeometry m_geometry;
  AboutMotion m_motion;
};

#endif  // QX_ABOUT_WIN_ABOUT_CTRL_H_
