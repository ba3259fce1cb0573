// The about window's animation, one 40 ms frame at a time: the logo drifts
// right and down and sways column by column, the credits rise, the phases
// turn. Plain arithmetic; the window draws what these functions place.
#ifndef QX_ABOUT_ABOUT_MOTION_H_
#define QX_ABOUT_ABOUT_MOTION_H_

// The rendered credits block, and the line above which it shows.
constexpr int kCreditsWidth = 220;
constexpr int kCreditsHeight = 300;
constexpr int kCreditsLeft = 194;
constexpr int kCreditsClipY = 200;

// Degrees to radians as the animation has always turned them (not pi/180).
constexpr double kDegreeFactor = 0.0174;

struct AboutGeometry {
  int client_width;
  int client_height;
  int logo_width;
  int logo_height;
};

// Where the animation stands. Phases are in degrees.
struct AboutMotion {
  int logo_x = 0;
  int logo_y = 0;
  int sway_phase = 200;
  int wave_phase = 0;
  int phase_step = 6;
  int credits_y = 0;  // the window's client height when it opens
};

struct ColumnPlace {
  int x;
  int y;
};

// The motion as a window of this geometry starts it.
AboutMotion StartMotion(const AboutGeometry& geometry);

// Moves the logo 3 pixels right and 1 down; past the right edge it comes
// back from beyond the left, past the bottom from above the top.
void DriftLogo(const AboutGeometry& geometry, AboutMotion* motion);

// Where logo column `column` is drawn this frame.
ColumnPlace LogoColumnPlace(const AboutGeometry& geometry, const AboutMotion& motion, int column);

// How many rows of the credits block show this frame, from its top: those
// above the clip line, at most the block's height, none when it is below.
int VisibleCreditsRows(const AboutMotion& motion);

// Raises the credits a pixel; once they are far enough above the top they
// start again from the bottom.
void RiseCredits(const AboutGeometry& geometry, AboutMotion* motion);

// Advances the sway and wave phases by the step, and wraps or turns them.
void TurnPhases(AboutMotion* motion);

#endif  // QX_ABOUT_ABOUT_MOTION_H_
