// The markup label in real windows: the search-method page's description,
// the hand over its link, a click that starts the handler registered for the
// link's protocol, and the ways a target is opened or refused.
#include <windows.h>

#include <string>
#include <vector>

#include "app/win/method_selection_page.h"
#include "gtest/gtest.h"
#include "res/resource.h"
#include "tests/gui/gui_harness.h"
#include "ui/win/markup_label.h"

namespace {

// The method page alone in a visible host window of this thread.
class MethodPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gui::LetWineDrawFrames();
    host_hwnd_ = CreateWindowExA(0, "#32770", "Quellix Free", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 490, 380,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host_hwnd_, nullptr);
    ASSERT_TRUE(host_.SubclassWindow(host_hwnd_));
  }
  void TearDown() override {
    page_.DestroyWindow();
    host_.DestroyWindow();
  }

  // Creates and shows the page; returns its description control's object.
  CMarkupLabel* ShowPage() {
    if (!page_.Create(CQuellixMethodSelection::IDD, &host_)) return nullptr;
    page_.ShowWindow(SW_SHOW);
    SetForegroundWindow(host_hwnd_);
    // Laid out and drawn: the link areas are known from the first paint.
    gui::PaintNow(host_hwnd_);
    gui::PumpPending();
    return static_cast<CMarkupLabel*>(CWnd::FromHandlePermanent(page_.GetDlgItem(IDC_METHOD_DESCRIPTION)));
  }

  // The centre of a link area in screen coordinates.
  static POINT Centre(const CMarkupLabel& label, const MarkupHotSpot& spot) {
    POINT point = {(spot.rect.left + spot.rect.right) / 2, (spot.rect.top + spot.rect.bottom) / 2};
    ClientToScreen(label.m_hWnd, &point);
    return point;
  }

  HWND host_hwnd_ = nullptr;
  CWnd host_;
  CQuellixMethodSelection page_;
};

TEST_F(MethodPageTest, DescriptionIsMarkupOnThePageColourWithALinkToTheMakersServer) {
  gui::ScopedRegistryString server(HKEY_CURRENT_USER, "Software\\Vandrel\\Quellix Free", "Server", "http://127.0.0.1:8123");
  ASSERT_TRUE(server.ok());
  CMarkupLabel* label = ShowPage();
  ASSERT_NE(label, nullptr);
  gui::SaveScreenshot(host_hwnd_, gui::ScreenshotFolder() + "page_method_description.bmp");

  EXPECT_TRUE(label->GetStyle() & SS_NOTIFY);
  EXPECT_EQ(label->BkColor(), GetSysColor(COLOR_BTNFACE));
  ASSERT_EQ(label->HotSpots().size(), 1u);
  EXPECT_EQ(label->HotSpots()[0].target, "http://127.0.0.1:8123/search_methods.htm");
  EXPECT_TRUE(label->IsHoverTimerRunning());

  // On screen: the page's colour round the text, and the link in blue.
  RECT client;
  label->GetClientRect(&client);
  HDC dc = GetDC(label->m_hWnd);
  EXPECT_EQ(GetPixel(dc, client.right - 1, client.bottom - 1), GetSysColor(COLOR_BTNFACE));
  const MarkupRect& link = label->HotSpots()[0].rect;
  int blue = 0;
  for (int y = link.top; y < link.bottom; ++y)
    for (int x = link.left; x < link.right; ++x) blue += GetPixel(dc, x, y) == RGB(0, 0, 255);
  EXPECT_GT(blue, 100);
  // The text is the resource's, its link filled in.
  std::string text = label->GetWindowText();
  EXPECT_EQ(text.rfind("<B>Not sure which to pick?</B>", 0), 0u);
  ReleaseDC(label->m_hWnd, dc);
}

TEST_F(MethodPageTest, HandOverTheLinkAndTheCursorBackAfterIt) {
  CMarkupLabel* label = ShowPage();
  ASSERT_NE(label, nullptr);
  ASSERT_EQ(label->HotSpots().size(), 1u);
  ASSERT_NE(label->HandCursor(), nullptr);

  POINT over = Centre(*label, label->HotSpots()[0]);
  ASSERT_TRUE(SetCursorPos(over.x, over.y));
  gui::PumpUntil([&] { return label->IsPointerOverLink() && GetCursor() == label->HandCursor(); }, 5000);
  EXPECT_TRUE(label->IsPointerOverLink());
  EXPECT_EQ(GetCursor(), label->HandCursor());

  // Beside the link, still over the label: the hand goes.
  RECT client;
  label->GetClientRect(&client);
  POINT beside = {2, 2};
  ClientToScreen(label->m_hWnd, &beside);
  ASSERT_TRUE(SetCursorPos(beside.x, beside.y));
  gui::PumpUntil([&] { return !label->IsPointerOverLink() && GetCursor() != label->HandCursor(); }, 5000);
  EXPECT_FALSE(label->IsPointerOverLink());
  EXPECT_NE(GetCursor(), label->HandCursor());
}

TEST_F(MethodPageTest, ClickOnTheLinkStartsTheHandlerOfItsProtocol) {
  gui::ScopedRegistryString server(HKEY_CURRENT_USER, "Software\\Vandrel\\Quellix Free", "Server", "http://127.0.0.1:8123");
  gui::UrlRecorderLog recorder;
  gui::ScopedRegistryString handler(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", nullptr, recorder.Command());
  ASSERT_TRUE(handler.ok());
  CMarkupLabel* label = ShowPage();
  ASSERT_NE(label, nullptr);
  ASSERT_EQ(label->HotSpots().size(), 1u);

  POINT over = Centre(*label, label->HotSpots()[0]);
  ASSERT_TRUE(SetCursorPos(over.x, over.y));
  ASSERT_TRUE(gui::PumpUntil([&] { return label->IsPointerOverLink(); }, 5000));
  INPUT clicks[2] = {};
  clicks[0].type = clicks[1].type = INPUT_MOUSE;
  clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  ASSERT_EQ(SendInput(2, clicks, sizeof clicks[0]), 2u);
  EXPECT_EQ(recorder.WaitForUrls(1, 10000), (std::vector<std::string>{"http://127.0.0.1:8123/search_methods.htm"}));

  // A click beside the link opens nothing.
  POINT beside = {2, 2};
  ClientToScreen(label->m_hWnd, &beside);
  ASSERT_TRUE(SetCursorPos(beside.x, beside.y));
  ASSERT_TRUE(gui::PumpUntil([&] { return !label->IsPointerOverLink(); }, 5000));
  ASSERT_EQ(SendInput(2, clicks, sizeof clicks[0]), 2u);
  // The click is in this thread's queue once SendInput returns: handled
  // here, away from the link, it starts nothing.
  gui::PumpPending();
  EXPECT_EQ(recorder.Urls().size(), 1u);
}

// A plain window that a label's application commands are sent to.
struct CommandHost : CWnd {
  std::vector<UINT> received;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= WM_APP) received.push_back(message);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST(MarkupLabel, OpensTargetsThroughTheirHandlerOrTheWebPageBrowserOrNotAtAll) {
  HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 100, 30, parent, nullptr, nullptr, nullptr);
  CommandHost host;
  ASSERT_TRUE(host.SubclassWindow(parent));
  CMarkupLabel label;
  ASSERT_TRUE(label.SubclassWindow(child));
  label.AddAppCommand(WM_APP + 5, "About");

  // Web pages open in a browser of the test's own: the class of ".htm"
  // starts the recorder, as no handler knows the "qxnone" protocol.
  gui::UrlRecorderLog recorder;
  gui::ScopedRegistryString page_class(HKEY_CLASSES_ROOT, ".htm", nullptr, "qxtest.page");
  gui::ScopedRegistryString page_command(HKEY_CLASSES_ROOT, "qxtest.page\\shell\\open\\command", nullptr, recorder.Command());
  ASSERT_TRUE(page_class.ok() && page_command.ok());

  struct Case {
    std::string target;
    bool opened;
    std::vector<UINT> messages;
  };
  const Case cases[] = {
      {"APP:about", true, {WM_APP + 5}},
      {"\"APP:About\"", true, {WM_APP + 5}},
      {"APP:Help", false, {}},  // not registered: nothing happens
      // Longer than the command buffer allows: refused, not cut short.
      {"qxnone:" + std::string(600, 'x'), false, {}},
      {"qxnone:page", true, {}},
      // Written in quotes, the target goes on the command line as one.
      {"\"qxnone:quoted page\"", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.substr(0, 40));
    host.received.clear();
    EXPECT_EQ(label.OpenLinkTarget(c.target, SW_SHOW), c.opened);
    EXPECT_EQ(host.received, c.messages);
  }
  // Only the short targets reached the browser (in either order).
  std::vector<std::string> opened = recorder.WaitForUrls(2, 10000);
  EXPECT_EQ(opened, (std::vector<std::string>{"qxnone:page", "qxnone:quoted page"}));

  label.DestroyWindow();
  host.DestroyWindow();
}

TEST(MarkupLabel, LinksShowAHandEvenWithoutTheHelpProgram) {
  HCURSOR system_hand = LoadCursorA(nullptr, IDC_HAND);
  ASSERT_NE(system_hand, nullptr);
  ICONINFO expected = {};
  ASSERT_TRUE(GetIconInfo(system_hand, &expected));
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  for (const std::string& path : {std::string(windows) + "\\winhlp32.exe", std::string("C:\\nowhere\\winhlp32.exe"),
                                  std::string(windows) + "\\notepad.exe"}) {
    SCOPED_TRACE(path);
    HCURSOR cursor = LoadLinkCursor(path);
    ASSERT_NE(cursor, nullptr);
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
      ICONINFO info = {};
      ASSERT_TRUE(GetIconInfo(cursor, &info));
      EXPECT_EQ(info.xHotspot, expected.xHotspot);
      EXPECT_EQ(info.yHotspot, expected.yHotspot);
      DeleteObject(info.hbmMask);
      DeleteObject(info.hbmColor);
    }
    EXPECT_TRUE(DestroyCursor(cursor));
  }
  DeleteObject(expected.hbmMask);
  DeleteObject(expected.hbmColor);
}

}  // namespace
