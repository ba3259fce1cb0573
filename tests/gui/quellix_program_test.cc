// quellix.exe as a user starts it: the frame comes up, and each way out
// ends the process with exit code 0.
#include <windows.h>

#include <string>

#include "gtest/gtest.h"
#include "res/resource.h"
#include "tests/gui/app_shell_util.h"
#include "tests/gui/gui_harness.h"

namespace {

constexpr DWORD kTimeout = 30000;

TEST(QuellixProgram, ShowsTheFrameAndCloseEndsTheProcess) {
  gui::LetWineDrawFrames();
  gui::Process program;
  ASSERT_TRUE(program.Start(gui::BinFolder(), "quellix.exe"));
  HWND advert = shell_test::WaitForAdvert(program.Id(), kTimeout);
  ASSERT_NE(advert, nullptr);
  shell_test::CloseAdvert(advert);
  HWND frame = gui::WaitForWindow(program.Id(), "Quellix Free", "#32770", kTimeout);
  ASSERT_NE(frame, nullptr);
  // The start-up tip comes as soon as the frame shows.
  EXPECT_TRUE(shell_test::CloseStartupTip(program.Id(), kTimeout));

  struct Expected {
    int id;
    const char* text;
    bool enabled;
  };
  const Expected buttons[] = {
      {IDC_FRAME_PREVIOUS, "<< &Previous", false},
      {IDC_FRAME_NEXT, "&Next >>", true},
      {IDC_FRAME_CLOSE, "Close", true},
  };
  // Next is refused until the database has loaded, which may end after the
  // tip has been closed on a busy machine.
  HWND next = GetDlgItem(frame, IDC_FRAME_NEXT);
  const DWORD start = GetTickCount();
  while (!IsWindowEnabled(next) && GetTickCount() - start < kTimeout) Sleep(50);
  for (const Expected& b : buttons) {
    HWND button = GetDlgItem(frame, b.id);
    ASSERT_NE(button, nullptr) << b.text;
    EXPECT_EQ(gui::WindowText(button), b.text);
    EXPECT_EQ(IsWindowEnabled(button) != FALSE, b.enabled) << b.text;
  }

  gui::PaintNow(frame);
  EXPECT_TRUE(gui::SaveScreenshot(frame, gui::ScreenshotFolder() + "frame.bmp"));

  gui::ClickButton(frame, IDC_FRAME_CLOSE);
  ASSERT_TRUE(program.WaitForExit(kTimeout));
  EXPECT_EQ(program.ExitCode(), 0u);
}

TEST(QuellixProgram, FileExitFromAnotherCurrentFolderEndsWithCodeZero) {
  char temp[MAX_PATH];
  ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
  gui::Process program;
  ASSERT_TRUE(program.Start(gui::BinFolder(), "quellix.exe", temp));
  HWND advert = shell_test::WaitForAdvert(program.Id(), kTimeout);
  ASSERT_NE(advert, nullptr);
  shell_test::CloseAdvert(advert);
  HWND frame = gui::WaitForWindow(program.Id(), "Quellix Free", "#32770", kTimeout);
  ASSERT_NE(frame, nullptr);
  gui::ChooseMenuCommand(frame, ID_FILE_EXIT);
  ASSERT_TRUE(program.WaitForExit(kTimeout));
  EXPECT_EQ(program.ExitCode(), 0u);
}

}  // namespace
