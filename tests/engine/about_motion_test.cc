// The about window's frame arithmetic, against values worked out by hand,
// and the credits text's line styles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "about/about_motion.h"
#include "about/credits_text.h"

namespace {

// The window as its template makes it, with the 110 by 80 logo.
constexpr AboutGeometry kWindow = {429, 224, 110, 80};

TEST(AboutMotion, StartsWithTheCreditsAtTheBottom) {
  AboutMotion motion = StartMotion(kWindow);
  EXPECT_EQ(motion.logo_x, 0);
  EXPECT_EQ(motion.logo_y, 0);
  EXPECT_EQ(motion.sway_phase, 200);
  EXPECT_EQ(motion.wave_phase, 0);
  EXPECT_EQ(motion.phase_step, 6);
  EXPECT_EQ(motion.credits_y, 224);
  EXPECT_EQ(VisibleCreditsRows(motion), 0);
}

TEST(AboutMotion, LogoDriftsAndWrapsBeyondTheOtherEdge) {
  struct Case {
    int x, y;          // before the frame
    int want_x, want_y;
  };
  const Case cases[] = {
      {0, 0, 3, 1},
      // x - 55 reaches 429 but is not greater: it stays.
      {481, 100, 484, 101},
      {482, 100, -55, 101},  // 485 - 55 = 430 > 429
      {-55, 5, -52, 6},
      {10, 223, 13, 224},    // 224 is not past the bottom
      {10, 224, 13, -80},    // 225 is
      {-80, -80, -77, -79},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    AboutMotion motion = StartMotion(kWindow);
    motion.logo_x = c.x;
    motion.logo_y = c.y;
    DriftLogo(kWindow, &motion);
    EXPECT_EQ(motion.logo_x, c.want_x);
    EXPECT_EQ(motion.logo_y, c.want_y);
  }
}

TEST(AboutMotion, LogoColumnsSwayWithThePhases) {
  // x = trunc(cos((i + sway) * 0.0174) * 55 + x offset),
  // y = trunc(sin((i + wave) * 0.0174) * 10 + y offset + 2).
  struct Case {
    int column, sway, wave, x_offset, y_offset;
    int x, y;
  };
  const Case cases[] = {
      {1, 200, 0, 0, 0, -51, 2},          // -51.56, 2.17
      {54, 200, 0, 0, 0, -15, 10},        // -15.87, 10.07
      {109, 200, 0, 100, 50, 133, 61},    // 133.90, 61.47
      {1, 200, 12, -55, -80, -106, -75},  // -106.56, -75.76: toward zero, not down
      {90, -10, 180, 3, 1, 12, -6},       // 12.78, -7.00 (-6.999)
      {20, 160, 350, 0, -3, -54, 0},      // -54.997, 0.54
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("column " + std::to_string(c.column) + " sway " + std::to_string(c.sway));
    AboutMotion motion = StartMotion(kWindow);
    motion.sway_phase = c.sway;
    motion.wave_phase = c.wave;
    motion.logo_x = c.x_offset;
    motion.logo_y = c.y_offset;
    ColumnPlace place = LogoColumnPlace(kWindow, motion, c.column);
    EXPECT_EQ(place.x, c.x);
    EXPECT_EQ(place.y, c.y);
  }
}

TEST(AboutMotion, CreditsRiseAPixelAFrameShowingOnlyAboveTheClipLine) {
  struct Case {
    int y;
    int visible_rows;  // at y, before the frame
    int next_y;
  };
  const Case cases[] = {
      {224, 0, 223},   // the start: below the clip line
      {201, 0, 200},
      {200, 0, 199},
      {199, 1, 198},
      {150, 50, 149},
      {-99, 299, -100},
      {-100, 300, -101},  // the whole block
      {-250, 300, -251},  // never more than the block
      {-299, 300, -300},
      {-300, 300, 224},   // -301 is below -300: back to the bottom
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    AboutMotion motion = StartMotion(kWindow);
    motion.credits_y = c.y;
    EXPECT_EQ(VisibleCreditsRows(motion), c.visible_rows);
    RiseCredits(kWindow, &motion);
    EXPECT_EQ(motion.credits_y, c.next_y);
  }
  // From the bottom, 524 frames take the block 300 pixels above the top;
  // the next starts it again.
  AboutMotion motion = StartMotion(kWindow);
  for (int i = 0; i < 524; ++i) RiseCredits(kWindow, &motion);
  EXPECT_EQ(motion.credits_y, -300);
  RiseCredits(kWindow, &motion);
  EXPECT_EQ(motion.credits_y, 224);
}

TEST(AboutMotion, PhasesTurnByTheirRules) {
  struct Case {
    const char* name;
    int sway, wave, step;
    int want_sway, want_wave, want_step;
  };
  const Case cases[] = {
      {"the usual step adds nothing to the sway", 200, 0, 6, 200, 12, 6},
      {"wave wraps at 360", 200, 348, 6, 200, 0, 6},
      {"wave below 360 goes on", 200, 347, 6, 200, 359, 6},
      {"a step of 20 sways by 1", 359, 0, 20, 0, 40, 20},
      {"a step of 19 still adds nothing", 359, 0, 19, 359, 38, 19},
      {"a negative step sways back", 0, 0, -20, -1, -40, -20},
      {"at -180 the step turns", -179, 0, -20, -180, -40, 20},
      {"the usual negative step adds nothing", -180, 0, -6, -180, -12, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AboutMotion motion = StartMotion(kWindow);
    motion.sway_phase = c.sway;
    motion.wave_phase = c.wave;
    motion.phase_step = c.step;
    TurnPhases(&motion);
    EXPECT_EQ(motion.sway_phase, c.want_sway);
    EXPECT_EQ(motion.wave_phase, c.want_wave);
    EXPECT_EQ(motion.phase_step, c.want_step);
  }
  // With the usual step the sway stays where it started, frame after frame.
  AboutMotion motion = StartMotion(kWindow);
  for (int i = 0; i < 100; ++i) TurnPhases(&motion);
  EXPECT_EQ(motion.sway_phase, 200);
  EXPECT_EQ(motion.wave_phase, (100 * 12) % 360);
}

TEST(CreditsText, LinesTakeTheirStyleFromTheirFirstCharacter) {
  std::vector<CreditsLine> lines = SplitCredits("\tQuellix Free\n\n\rPublic Release 2.0\nplain \tline\n\r\n\t");
  ASSERT_EQ(lines.size(), 6u);
  const CreditsStyle styles[] = {CreditsStyle::kHeading, CreditsStyle::kPlain, CreditsStyle::kEmphasis,
                                 CreditsStyle::kPlain, CreditsStyle::kEmphasis, CreditsStyle::kHeading};
  const char* const texts[] = {"Quellix Free", "", "Public Release 2.0", "plain \tline", "", ""};
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].style, styles[i]) << i;
    EXPECT_EQ(lines[i].text, texts[i]) << i;
  }
  EXPECT_TRUE(SplitCredits("").empty());
  EXPECT_EQ(SplitCredits("one\n").size(), 1u);
  EXPECT_EQ(SplitCredits("\n\n").size(), 2u);
}

}  // namespace
