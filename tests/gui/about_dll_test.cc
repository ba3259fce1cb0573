// About.DLL as the program uses it: ShowAbout's animated window with the
// caller's credits, its guard against a second window, closing by a click,
// and the program's About command loading and unloading the library.
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "app/win/addon_library.h"
#include "gtest/gtest.h"
#include "res/about_resource.h"
#include "res/resource.h"
#include "tests/gui/app_shell_util.h"
#include "tests/gui/gui_harness.h"

namespace {

constexpr DWORD kTimeout = 20000;

typedef void (*ShowAboutFn)(const char*);

// The about window: captionless, its picture control covering it.
BOOL CALLBACK MatchAbout(HWND hwnd, LPARAM param) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  char name[16] = "";
  GetClassNameA(hwnd, name, sizeof name);
  if (pid == GetCurrentProcessId() && IsWindowVisible(hwnd) && lstrcmpA(name, "#32770") == 0 &&
      gui::WindowText(hwnd).empty() && GetDlgItem(hwnd, IDC_ABOUT_PICTURE)) {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
  }
  return TRUE;
}

std::vector<HWND> AboutWindows() {
  std::vector<HWND> found;
  EnumWindows(&MatchAbout, reinterpret_cast<LPARAM>(&found));
  return found;
}

HWND WaitForAbout() {
  for (DWORD start = GetTickCount(); GetTickCount() - start < kTimeout; Sleep(20)) {
    std::vector<HWND> found = AboutWindows();
    if (!found.empty()) return found[0];
  }
  return nullptr;
}

// The client area of a window as the screen shows it, top row first.
struct Capture {
  int width = 0, height = 0;
  std::vector<RGBQUAD> pixels;
  const RGBQUAD& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Capture CaptureClient(HWND hwnd) {
  Capture capture;
  RECT client;
  GetClientRect(hwnd, &client);
  capture.width = client.right;
  capture.height = client.bottom;
  if (capture.width <= 0 || capture.height <= 0) return capture;
  HDC dc = GetDC(hwnd);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, capture.width, capture.height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, capture.width, capture.height, dc, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = capture.width;
  info.bmiHeader.biHeight = -capture.height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  capture.pixels.resize(static_cast<size_t>(capture.width) * capture.height);
  GetDIBits(memory, bitmap, 0, capture.height, capture.pixels.data(), &info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(hwnd, dc);
  return capture;
}

// The heading's blue ANDed into the light background: no red, the green
// and blue of the heading colour.
bool IsHeadingBlue(const RGBQUAD& p) { return p.rgbRed <= 20 && p.rgbGreen >= 115 && p.rgbGreen <= 145 && p.rgbBlue >= 185; }
// The logo's dark blues ANDed into the background.
bool IsLogoBlue(const RGBQUAD& p) { return p.rgbRed <= 60 && p.rgbGreen <= 100 && p.rgbBlue >= 80 && p.rgbBlue <= 185; }

struct Seen {
  int heading_above_clip = 0;  // heading pixels in the credits column above y 200
  int heading_below_clip = 0;  // ... and below it
  int logo = 0;                // logo pixels anywhere
  int plain_rows = 0;          // rows of the credits column with black text
};

Seen Look(const Capture& capture) {
  Seen seen;
  for (int y = 0; y < capture.height; ++y) {
    bool black_row = false;
    for (int x = 0; x < capture.width; ++x) {
      const RGBQUAD& p = capture.at(x, y);
      if (IsLogoBlue(p)) ++seen.logo;
      if (x >= 194 && x < 194 + 220 && p.rgbRed < 40 && p.rgbGreen < 40 && p.rgbBlue < 40) black_row = true;
      if (x >= 194 && x < 194 + 220 && IsHeadingBlue(p)) ++(y < 200 ? seen.heading_above_clip : seen.heading_below_clip);
    }
    if (black_row) ++seen.plain_rows;
  }
  return seen;
}

void ClickPicture(HWND about) {
  HWND picture = GetDlgItem(about, IDC_ABOUT_PICTURE);
  PostMessageA(picture, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  PostMessageA(picture, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
}

// The second call of the test below, made while the first window is open.
struct SecondCall {
  ShowAboutFn show;
  bool returned = false;
  size_t windows_meanwhile = 0;
} g_second;

void CALLBACK CallAgain(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  g_second.show("\tA second about box\n");
  g_second.returned = true;
  g_second.windows_meanwhile = AboutWindows().size();
}

TEST(AboutBox, ShowsTheSwayingLogoAndRisingCreditsAndAClickClosesIt) {
  HMODULE library = LoadLibraryA((gui::BinFolder() + "About.DLL").c_str());
  ASSERT_NE(library, nullptr);
  ShowAboutFn show = reinterpret_cast<ShowAboutFn>(GetProcAddress(library, "ShowAbout"));
  ASSERT_NE(show, nullptr);

  HWND about = nullptr;
  Seen seen;
  RECT window = {}, picture = {};
  std::thread driver([&] {
    about = WaitForAbout();
    if (!about) return;
    GetClientRect(about, &window);
    GetClientRect(GetDlgItem(about, IDC_ABOUT_PICTURE), &picture);
    // The credits start below the clip line and rise a pixel a frame.
    for (DWORD start = GetTickCount(); GetTickCount() - start < kTimeout; Sleep(100)) {
      seen = Look(CaptureClient(about));
      // Enough of the credits to show all their kinds of line.
      if (seen.heading_above_clip > 20 && seen.logo > 20 && seen.plain_rows >= 20) break;
    }
    gui::SaveScreenshot(about, gui::ScreenshotFolder() + "about_box.bmp");
    ClickPicture(about);
  });
  g_second.show = show;
  SetTimer(nullptr, 0, 300, &CallAgain);
  show("\tQuellix Free\n\n\rPublic Release 2.0\n\nAnti-spyware scanner and remover\n\n\tMade by\n"
       "\rVandrel Software\nVandrel Investigation Team\n");
  driver.join();

  ASSERT_NE(about, nullptr);
  EXPECT_FALSE(IsWindow(about));  // the click ended it
  EXPECT_GT(seen.heading_above_clip, 20);
  EXPECT_EQ(seen.heading_below_clip, 0);
  EXPECT_GT(seen.logo, 20);
  // The window is the background picture's size, the picture control all of it.
  EXPECT_EQ(window.right, 428);
  EXPECT_EQ(window.bottom, 224);
  EXPECT_EQ(picture.right, 428);
  EXPECT_EQ(picture.bottom, 224);
  // The second call came back while the first window was open, with no
  // window of its own.
  EXPECT_TRUE(g_second.returned);
  EXPECT_EQ(g_second.windows_meanwhile, 1u);
  FreeLibrary(library);
}

TEST(AboutBox, TheProgramsAboutCommandLoadsTheLibraryOnlyWhileItShows) {
  ASSERT_EQ(GetModuleHandleA("About.DLL"), nullptr);
  shell_test::QuietFrame frame;
  bool shown = false, loaded_while_shown = false, unloaded_after = false;
  std::thread driver([&] {
    HWND hwnd = gui::WaitForOwnWindow("Quellix Free", "#32770", kTimeout);
    if (!hwnd) return;
    gui::ChooseMenuCommand(hwnd, ID_HELP_ABOUT);
    HWND about = WaitForAbout();
    shown = about != nullptr;
    loaded_while_shown = GetModuleHandleA("About.DLL") != nullptr;
    if (about) ClickPicture(about);
    for (DWORD start = GetTickCount(); !unloaded_after && GetTickCount() - start < kTimeout; Sleep(20))
      unloaded_after = GetModuleHandleA("About.DLL") == nullptr;
    gui::ClickButton(hwnd, IDC_FRAME_CLOSE);
  });
  frame.DoModal();
  driver.join();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(loaded_while_shown);
  EXPECT_TRUE(unloaded_after);
}

// The credits the program hands over, from its string table: the control
// codes that mark headings (tab) and emphasised lines (carriage return)
// survive the resource compiler, and the version takes its place.
TEST(AboutText, HasItsMarksAndTheVersion) {
  EXPECT_EQ(AboutText("2.0"),
            "\tQuellix Free\n\n\rPublic Release 2.0\n\nAnti-spyware scanner and remover\n\n\tMade by\n"
            "\rVandrel Software\nVandrel Investigation Team\n\nhttp://www.vandrel.example/\n");
}

}  // namespace
