// The start-up advert's click areas, timer-less ends and shape; the title
// label's drawing flags, font and colour answer.
#include <windows.h>

#include <string>
#include <thread>

#include "app/win/db_loading_page.h"
#include "gtest/gtest.h"
#include "res/resource.h"
#include "tests/gui/gui_harness.h"
#include "ui/win/adver_dialog.h"
#include "ui/win/title_label.h"

namespace {

// Records the page it would open in a browser instead of starting one:
// Wine has no browser to open it in.
class RecordingAdvert : public CAdverDialog {
 public:
  std::string opened;

 protected:
  void OpenPage(const char* url) override { opened = url; }
};

TEST(Advert, ClickAreas) {
  gui::LetWineDrawFrames();
  struct Case {
    int x, y;
    bool closes;
    bool opens;
  };
  const Case cases[] = {
      {357, 27, true, false},   // the close mark
      {320, 60, true, false},   // still inside its area
      {97, 178, true, true},    // the "more" area
      {10, 150, true, true},
      {200, 100, false, false},  // the picture's middle does nothing
      {190, 178, false, false},  // just right of the "more" area
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    RecordingAdvert advert;
    bool still_open = false, rounded = false;
    RECT client = {};
    std::thread driver([&] {
      HWND hwnd = nullptr;
      gui::WaitUntil([&] { return (hwnd = advert.m_hWnd) != nullptr && IsWindowVisible(hwnd); }, 4000);
      if (!hwnd) return;
      if (first) {
        gui::PaintNow(hwnd);
        gui::SaveScreenshot(hwnd, gui::ScreenshotFolder() + "advert.bmp");
      }
      HRGN region = CreateRectRgn(0, 0, 0, 0);
      rounded = GetWindowRgn(hwnd, region) == COMPLEXREGION;
      DeleteObject(region);
      GetClientRect(hwnd, &client);
      SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
      SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
      // The click has been handled: a click that ends the advert has hidden
      // it by now, one that does not has left it as it was.
      still_open = IsWindow(hwnd) && IsWindowVisible(hwnd);
      if (still_open) PostMessageA(hwnd, WM_COMMAND, IDCANCEL, 0);  // Escape ends it too
    });
    INT_PTR result = advert.DoModal();
    driver.join();
    first = false;
    EXPECT_EQ(result, IDOK);  // every way out is OK
    EXPECT_EQ(!still_open, c.closes);
    EXPECT_EQ(advert.opened, c.opens ? "http://www.vandrel.example/viewprogram.php?prog=16" : "");
    EXPECT_TRUE(rounded);
    // The picture fills the window: the click areas lie inside it.
    EXPECT_GE(client.right, 390);
    EXPECT_GE(client.bottom, 190);
  }
}

TEST(TitleLabel, DrawingFlagsFollowTheStyle) {
  struct Case {
    DWORD style;
    UINT flags;
  };
  const Case cases[] = {
      {SS_LEFT, DT_WORDBREAK},
      {SS_RIGHT, DT_RIGHT | DT_WORDBREAK},
      {SS_CENTER, DT_CENTER | DT_WORDBREAK},
      {SS_CENTERIMAGE, DT_VCENTER | DT_SINGLELINE},
      {SS_NOPREFIX, DT_NOPREFIX | DT_WORDBREAK},
      {0x4000, DT_WORD_ELLIPSIS | DT_END_ELLIPSIS},
      {0x8000, DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS},
      {0xC000, DT_WORD_ELLIPSIS | DT_END_ELLIPSIS | DT_PATH_ELLIPSIS},
      {SS_CENTER | SS_NOPREFIX, DT_CENTER | DT_NOPREFIX | DT_WORDBREAK},
  };
  for (const Case& c : cases) EXPECT_EQ(CTitleLabel::DrawFlags(c.style), c.flags) << std::hex << c.style;
}

TEST(TitleLabel, OwnFontAndColourAnswer) {
  HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND hwnd = CreateWindowExA(0, "STATIC", "Title", WS_CHILD | SS_LEFT, 0, 0, 80, 30, parent, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  CTitleLabel label;
  ASSERT_TRUE(label.SubclassWindow(hwnd));
  EXPECT_EQ(label.OwnFont(), nullptr);
  EXPECT_EQ(label.TextColor(), RGB(0, 0, 0));
  EXPECT_EQ(label.BkColor(), GetSysColor(COLOR_BTNFACE));
  label.SetFont(24, false, "Arial");
  label.SetTextColor(RGB(41, 22, 111));
  label.SetBkColor(RGB(1, 2, 3));
  LOGFONTA font = {};
  ASSERT_TRUE(GetObjectA(label.OwnFont(), sizeof font, &font));
  EXPECT_EQ(font.lfHeight, 24);
  EXPECT_EQ(font.lfWeight, FW_NORMAL);
  EXPECT_STREQ(font.lfFaceName, "Arial");
  label.SetFont(10, true, "Tahoma");
  ASSERT_TRUE(GetObjectA(label.OwnFont(), sizeof font, &font));
  EXPECT_EQ(font.lfWeight, FW_BOLD);

  // The parent's colour request is answered by the label.
  HDC dc = GetDC(hwnd);
  LRESULT result = 0;
  ASSERT_TRUE(label.OnChildNotify(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd),
                                  &result));
  EXPECT_EQ(GetBkColor(dc), RGB(1, 2, 3));
  EXPECT_EQ(GetTextColor(dc), RGB(41, 22, 111));
  LOGBRUSH brush = {};
  ASSERT_TRUE(GetObjectA(reinterpret_cast<HBRUSH>(result), sizeof brush, &brush));
  EXPECT_EQ(brush.lbColor, RGB(1, 2, 3));
  ReleaseDC(hwnd, dc);
  label.DestroyWindow();
  DestroyWindow(parent);
}

// The loading page is never seen in the wizard; here it is shown alone.
TEST(LoadingPage, AsksItsParentToStartTheScanAndLooksLikeAPage) {
  gui::LetWineDrawFrames();
  HWND host_hwnd = CreateWindowExA(0, "#32770", "Quellix Free", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 490,
                                   380, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(host_hwnd, nullptr);
  struct Host : CWnd {
    int start_scan = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == 0x0464) ++start_scan;
      return CWnd::WindowProc(message, wParam, lParam);
    }
  } host;
  ASSERT_TRUE(host.SubclassWindow(host_hwnd));
  CQuellixDbLoadingDlg page(&host);
  ASSERT_TRUE(page.Create(CQuellixDbLoadingDlg::IDD, &host));
  EXPECT_EQ(host.start_scan, 1);
  EXPECT_FALSE(page.IsWindowVisible());
  page.ShowWindow(SW_SHOW);
  gui::PaintNow(host_hwnd);
  gui::SaveScreenshot(host_hwnd, gui::ScreenshotFolder() + "page_loading.bmp");
  page.DestroyWindow();
  host.DestroyWindow();
}

}  // namespace
