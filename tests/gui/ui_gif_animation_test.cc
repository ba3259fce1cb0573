// The animated picture in a window of the test's own: frames advance over
// the background with the colour key see-through, Stop cuts a long delay
// short, still and unreadable pictures start no thread, and the program's own
// quarantine animation plays.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "tests/engine/gif_test_util.h"
#include "tests/gui/gui_harness.h"
#include "ui/win/gif_animation.h"

namespace {

const COLORREF kHostColour = RGB(0, 120, 130);
const COLORREF kMagenta = RGB(255, 0, 255);
// Entry 0 is the see-through magenta of the program's pictures.
const giftest::Palette kColours = {0xFF00FF, 0xFF0000, 0x00FF00, 0x0000FF};

std::string WriteTempFile(const std::string& name, const std::string& data) {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  std::string path = std::string(folder) + "qx_gif_test_" + name;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  if (h != INVALID_HANDLE_VALUE) {
    WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
    CloseHandle(h);
  }
  return path;
}

// A 40 by 20 frame: a magenta border 5 pixels wide round a block of `value`.
giftest::Frame Framed(uint8_t value, int delay_cs) {
  giftest::Frame f = giftest::Solid(40, 20, 0, delay_cs);
  for (int y = 5; y < 15; ++y)
    for (int x = 5; x < 35; ++x) f.pixels[y * 40 + x] = value;
  f.transparent = 0;
  return f;
}

// A top-level window in a colour of its own holding the control, shown and
// painted once.
class Host {
 public:
  Host(int cx, int cy, COLORREF colour = kHostColour) : brush_(CreateSolidBrush(colour)) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = brush_;
    wc.lpszClassName = "QxGifTestHost";
    UnregisterClassA(wc.lpszClassName, wc.hInstance);
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, wc.lpszClassName, "GIF animation", WS_POPUP | WS_BORDER | WS_VISIBLE, 120, 120,
                              cx + 40, cy + 60, nullptr, nullptr, wc.hInstance, nullptr);
    HWND picture = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, cx, cy, window_, nullptr,
                                   wc.hInstance, nullptr);
    control.SubclassWindow(picture);
  }
  ~Host() {
    if (IsWindow(window_)) DestroyWindow(window_);
    DeleteObject(brush_);
  }

  // Shows the control and lets it paint.
  void Show() {
    UpdateWindow(window_);
    gui::PumpPending();
  }
  // The colour the control shows at (x, y), as painted on its window.
  COLORREF Pixel(int x, int y) {
    HDC dc = GetDC(control.m_hWnd);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(control.m_hWnd, dc);
    return c;
  }
  HWND window() const { return window_; }

  CGifAnimation control;

 private:
  HBRUSH brush_;
  HWND window_;
};

TEST(GifAnimation, FramesAdvanceOverTheBackground) {
  gui::LetWineDrawFrames();
  // Three frames of 0 delay: red, green and blue blocks, each shown 100 ms.
  std::string path =
      WriteTempFile("rgb.gif", giftest::Gif(40, 20, kColours, {Framed(1, 0), Framed(2, 0), Framed(3, 0)}));
  Host host(60, 30);
  host.control.SetColorKey(kMagenta);
  ASSERT_EQ(host.control.Load(path.c_str()), 3);
  host.Show();
  // Before the start the first frame stands still.
  EXPECT_EQ(host.Pixel(20, 10), RGB(255, 0, 0));
  EXPECT_FALSE(host.control.IsRunning());

  host.control.Start();
  EXPECT_TRUE(host.control.IsRunning());
  bool seen[3] = {};
  bool keyed = true;
  ASSERT_TRUE(gui::PumpUntil(
      [&] {
        COLORREF centre = host.Pixel(20, 10);
        seen[0] |= centre == RGB(255, 0, 0);
        seen[1] |= centre == RGB(0, 255, 0);
        seen[2] |= centre == RGB(0, 0, 255);
        // The magenta border and the part beyond the picture show the window.
        keyed &= host.Pixel(2, 2) == kHostColour && host.Pixel(50, 25) == kHostColour;
        return seen[0] && seen[1] && seen[2];
      },
      20000))
      << "red " << seen[0] << " green " << seen[1] << " blue " << seen[2];
  EXPECT_TRUE(keyed);
  gui::SaveScreenshot(host.window(), gui::ScreenshotFolder() + "gif_animation_frames.bmp");

  host.control.Stop();
  EXPECT_FALSE(host.control.IsRunning());
  EXPECT_EQ(host.control.CurrentFrame(), 0);
  // Started again, it plays again.
  host.control.Start();
  EXPECT_TRUE(host.control.IsRunning());
  EXPECT_TRUE(gui::PumpUntil([&] { return host.control.CurrentFrame() == 2; }, 20000));
  host.control.Stop();
  DeleteFileA(path.c_str());
}

TEST(GifAnimation, StoppingCutsALongDelayShort) {
  // Each frame asks for the longest delay a GIF can give, about 11 minutes.
  std::string path = WriteTempFile("slow.gif", giftest::Gif(40, 20, kColours, {Framed(1, 65535), Framed(2, 65535)}));
  struct Case {
    const char* what;
    std::function<void(Host*)> stop;
  };
  const Case cases[] = {
      {"Stop", [](Host* host) { host->control.Stop(); }},
      {"loading another picture", [&](Host* host) { EXPECT_EQ(host->control.Load(path.c_str()), 2); }},
      {"closing the window", [](Host* host) { DestroyWindow(host->window()); }},
  };
  std::unique_ptr<Host> host;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!host || !IsWindow(host->window())) host = std::make_unique<Host>(40, 20);
    ASSERT_EQ(host->control.Load(path.c_str()), 2);
    host->Show();
    host->control.Start();
    ASSERT_TRUE(host->control.IsRunning());
    // The thread is now waiting out the first frame's delay. Stopping must
    // end that wait: the limit here only keeps a broken stop from hanging
    // the run for the whole delay.
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread watchdog([&] {
      if (WaitForSingleObject(done, 60000) == WAIT_TIMEOUT) {
        fprintf(stderr, "GifAnimation: stopping waited out the frame delay\n");
        _exit(1);
      }
    });
    c.stop(host.get());
    SetEvent(done);
    watchdog.join();
    CloseHandle(done);
    EXPECT_FALSE(host->control.IsRunning());
    EXPECT_EQ(host->control.CurrentFrame(), 0);
  }
  DeleteFileA(path.c_str());
}

TEST(GifAnimation, StillOrUnreadablePicturesStartNoThread) {
  const std::string two = giftest::Gif(40, 20, kColours, {Framed(1, 0), Framed(2, 0)});
  struct Case {
    const char* what;
    std::string data;  // empty: no file at all
    int frames;
    COLORREF centre;
  };
  const Case cases[] = {
      {"one frame", giftest::Gif(40, 20, kColours, {Framed(3, 0)}), 1, RGB(0, 0, 255)},
      {"second frame cut short", two.substr(0, two.size() - 8), 1, RGB(255, 0, 0)},
      {"not a GIF", "BM this is a bitmap header, not a picture", 0, kHostColour},
      {"empty file", std::string(), 0, kHostColour},
      {"no such file", std::string(), 0, kHostColour},
  };
  // One window for all: each load replaces the picture over the same
  // captured background.
  Host host(40, 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = WriteTempFile("still.gif", c.data);
    if (std::string(c.what) == "no such file") DeleteFileA(path.c_str());
    EXPECT_EQ(host.control.Load(path.c_str()), c.frames);
    host.control.Start();
    EXPECT_FALSE(host.control.IsRunning());
    host.Show();
    EXPECT_EQ(host.Pixel(20, 10), c.centre);
    EXPECT_EQ(host.Pixel(1, 1), kHostColour);
    DeleteFileA(path.c_str());
  }
}

TEST(GifAnimation, PlaysTheProgramsQuarantineAnimation) {
  gui::LetWineDrawFrames();
  Host host(224, 48, GetSysColor(COLOR_BTNFACE));
  host.control.SetColorKey(kMagenta);
  std::string path = gui::BinFolder() + "GIF\\quarantine.gif";
  int frames = host.control.Load(path.c_str());
  ASSERT_GE(frames, 2) << path;
  host.Show();
  host.control.Start();
  ASSERT_TRUE(gui::PumpUntil([&] { return host.control.CurrentFrame() >= frames / 2; }, 20000));
  gui::PumpPending();
  gui::SaveScreenshot(host.window(), gui::ScreenshotFolder() + "quarantine_animation.bmp");
  // The see-through magenta never reaches the screen.
  int magenta = 0;
  HDC dc = GetDC(host.control.m_hWnd);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 224; ++x) magenta += GetPixel(dc, x, y) == kMagenta;
  ReleaseDC(host.control.m_hWnd, dc);
  EXPECT_EQ(magenta, 0);
  host.control.Stop();
}

}  // namespace
