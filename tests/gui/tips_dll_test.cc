// Tips.DLL as the program calls it: loaded from the program folder, ShowTips
// looked up by name, its window read, stepped and closed.
#include <windows.h>

#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "res/tips_resource.h"
#include "tests/gui/gui_harness.h"

namespace {

typedef void (*ShowTipsFn)(const char*, int, int);

TEST(TipsDll, ShowsATipAndTheNextOneAndCloses) {
  HMODULE tips = LoadLibraryA((gui::BinFolder() + "Tips.DLL").c_str());
  ASSERT_NE(tips, nullptr);
  ShowTipsFn show = reinterpret_cast<ShowTipsFn>(GetProcAddress(tips, "ShowTips"));
  ASSERT_NE(show, nullptr);

  for (int on_demand = 0; on_demand <= 1; ++on_demand) {
    SCOPED_TRACE(on_demand ? "on demand" : "start-up");
    std::string first, second;
    bool found = false;
    std::thread driver([&] {
      HWND window = gui::WaitForOwnWindow("Tip of the Day - Quellix Pro", "#32770", 20000);
      if (!window) return;
      found = true;
      first = gui::WindowText(GetDlgItem(window, IDC_TIPS_TEXT));
      SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_TIPS_NEXT, BN_CLICKED), 0);
      second = gui::WindowText(GetDlgItem(window, IDC_TIPS_TEXT));
      gui::ClickButton(window, IDOK);
    });
    show("Quellix Pro", on_demand, 0);  // returns when the window closes
    driver.join();
    ASSERT_TRUE(found);
    EXPECT_FALSE(first.empty());
    EXPECT_FALSE(second.empty());
    EXPECT_NE(first, second);
  }
  FreeLibrary(tips);
}

}  // namespace
