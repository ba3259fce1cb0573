/*
 * Moves the about window's animation one frame per call: DriftLogo, RiseCredits and TurnPhases
 * change an AboutMotion that StartMotion creates for a given geometry, and LogoColumnPlace and
 * VisibleCreditsRows read that motion to say where to draw. The caller keeps the one AboutMotion
 * between frames and passes the same geometry to each call.
 */
#include "about/about_motion.h"

#include <algorithm>
#include <cmath>

AboutMotion StartMotion(const AboutGeometry& geometry) {
  AboutMotion motion;
  // Starting at the client height puts the credits' top at the bottom edge, so nothing of them
  // shows until they rise.
  motion.credits_y = geometry.client_height;
  return motion;
}

void DriftLogo(const AboutGeometry& geometry, AboutMotion* motion) {
  int half_width = geometry.logo_width / 2;
  motion->logo_x += 3;
  // With a 100-pixel logo in a 400-pixel client, half is 50, so at x 451 (451 − 50 > 400) the logo
  // jumps to −50.
  if (motion->logo_x - half_width > geometry.client_width) motion->logo_x = -half_width;
  motion->logo_y += 1;
  if (motion->logo_y > geometry.client_height) motion->logo_y = -geometry.logo_height;
}

ColumnPlace LogoColumnPlace(const AboutGeometry& geometry, const AboutMotion& motion, int column) {
  // Column 10 with sway 200, logo_x 0 and a 100-pixel logo gives cos(210 × 0.0174) × 50 ≈ −43.6,
  // drawn at −43.
  double x = std::cos((column + motion.sway_phase) * kDegreeFactor) * (geometry.logo_width / 2) + motion.logo_x;
  double y = std::sin((column + motion.wave_phase) * kDegreeFactor) * 10 + motion.logo_y + 2;
  // Conversion truncates toward zero.
  return {static_cast<int>(x), static_cast<int>(y)};
}

int VisibleCreditsRows(const AboutMotion& motion) {
  // Credits at y 0 show 200 rows, at y 350 none (−150 is clamped to 0), and at −150 all 300.
  return std::clamp(kCreditsClipY - motion.credits_y, 0, kCreditsHeight);
}

void RiseCredits(const AboutGeometry& geometry, AboutMotion* motion) {
  motion->credits_y -= 1;
  // Reset happens at y −301, the first value below −300.
  if (motion->credits_y < -kCreditsHeight) motion->credits_y = geometry.client_height;
}

void TurnPhases(AboutMotion* motion) {
  // Truncated toward zero: the usual step of 6 adds nothing to the sway.
  motion->sway_phase += static_cast<int>(motion->phase_step * 0.05);
  motion->wave_phase += 2 * motion->phase_step;
  if (motion->sway_phase >= 360) motion->sway_phase = 0;
  if (motion->sway_phase <= -180) motion->phase_step = -motion->phase_step;
  if (motion->wave_phase >= 360) motion->wave_phase = 0;
}
