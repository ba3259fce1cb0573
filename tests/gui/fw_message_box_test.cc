// The message-box seam: a test handler answers and sees every box; without
// one a real box appears and can be read and answered; the string table
// holds the texts the program shows.
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "fw/win/message_box.h"
#include "fw/win/module.h"
#include "fw/win/win_app.h"
#include "gtest/gtest.h"
#include "res/resource.h"
#include "tests/gui/gui_harness.h"

namespace {

// The recorder answers IDYES to every box whatever its buttons, and its boxes vector keeps the
// calls in order, which the indexes 0 to 2 below rely on.
TEST(FwMessageBox, HandlerAnswersAndSeesTextCaptionAndIcon) {
  CWinApp app;  // the application title for captions left to the framework
  gui::BoxRecorder boxes(IDYES);
  EXPECT_EQ(QxMessageBox(nullptr, "Delete it?", "Warning", MB_YESNOCANCEL | MB_ICONQUESTION), IDYES);
  // A string id is looked up in the string table, so the recorded text is that table entry; with
  // no caption passed, the caption recorded is the application title that the CWinApp above
  // supplies.
  EXPECT_EQ(AfxMessageBox(IDS_DATABASE_LOADING_ERROR, MB_ICONERROR), IDYES);
  EXPECT_EQ(QxMessageBox(nullptr, "plain", nullptr, MB_OK), IDYES);
  ASSERT_EQ(boxes.boxes.size(), 3u);
  EXPECT_EQ(boxes.boxes[0].text, "Delete it?");
  EXPECT_EQ(boxes.boxes[0].caption, "Warning");
  // Masking splits the one type value into its icon bits and its button bits, so each is checked
  // on its own.
  EXPECT_EQ(boxes.boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONQUESTION));
  EXPECT_EQ(boxes.boxes[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNOCANCEL));
  EXPECT_EQ(boxes.boxes[1].text, "Spyware Database Loading Error");
  EXPECT_EQ(boxes.boxes[1].caption, "Quellix Free");
  EXPECT_EQ(boxes.boxes[1].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(boxes.boxes[2].caption, "Quellix Free");
}

// The box's modal loop holds this thread until it is answered, so a second thread must find the
// box, read it and click a button.
TEST(FwMessageBox, WithoutHandlerARealBoxIsShownAndCanBeAnswered) {
  std::vector<std::string> statics;
  std::thread driver([&] {
    // Only visible dialogs of this process with this caption match; if none appears within 20
    // seconds the driver returns, statics stays empty and the text check below fails.
    HWND box = gui::WaitForOwnWindow("Seam test", "#32770", 20000);
    if (!box) return;
    statics = gui::ChildTexts(box, "Static");
    // ClickButton posts the click, so the driver does not wait on the box's thread, and the box
    // returns IDNO.
    gui::ClickButton(box, IDNO);
  });
  int answer = QxMessageBox(nullptr, "Is this box real?", "Seam test", MB_YESNO | MB_ICONQUESTION);
  // statics is written by the driver thread, so it is read only after the join.
  driver.join();
  EXPECT_EQ(answer, IDNO);
  bool seen = false;
  // The box may have more than one Static child, so any match counts rather than a fixed position.
  for (const std::string& s : statics) seen = seen || s == "Is this box real?";
  EXPECT_TRUE(seen);
}

// Each loaded text must equal its entry character for character, trailing space and line breaks
// included.
TEST(FwMessageBox, StringTableHoldsTheProgramsTexts) {
  struct Entry {
    UINT id;
    const char* text;
  };
  const Entry entries[] = {
      {IDS_SELECT_DRIVE, "Please, select at least one drive where to perform scan"},
      {IDS_SELECT_PATH, "Please, select a path where to perform scan"},
      {IDS_NO_SPYWARE_FOUND, "No spyware found on you PC. Please, press OK to close the program."},
      {IDS_STARTING_SCAN, "Current item: Starting Scan, Please Wait..."},
      {IDS_IGNORE_LIST_WRONG, "Ignore list file is wrong. Load aborted, file deleted"},
      {IDS_ADDED_TO_IGNORE_LIST, "All selected items are successfully added to the Ignore list"},
      {IDS_NO_ITEMS_SELECTED, "No items are selected"},
      {IDS_DELETE_SELECTED, "Do you want to delete selected items?"},
      {IDS_QUARANTINED, "Items selected are successfully quarantined"},
      {IDS_RESTORED, "Items selected are successfully restored"},
      {IDS_DELETE_QUARANTINED,
       "Are you sure that you want to delete selected items? Please note, that you will not be able to restore "
       "the items after deletion"},
      {IDS_ALL_DELETED, "All selected items are successfully deleted"},
      {IDS_NOT_ALL_DELETED,
       "Not all items are successfully deleted. Please reboot, so the program can delete the items left"},
      {IDS_PLEASE_WAIT, "Please wait..."},
      {IDS_PREPARING_DATABASE, "Preparing database..."},
      {IDS_DATABASE_LOADING_ERROR, "Spyware Database Loading Error"},
      {IDS_REPORT_COLLECTED,
       "Quellix has collected some data for SpyWare Database improvement.\nVandrel Investigation Team will "
       "appreciate sending this data.\nIn the next window you can choose to Send or Not send this data.\nPress OK "
       "to continue. "},
      {IDS_REPORT_GENERATING, "Generating report. Please wait..."},
      {IDS_REPORT_SENDING, "Sending report. Please wait..."},
      {AFX_IDS_APP_TITLE, "Quellix Free"},
  };
  // The id goes into the failure message so that a mismatch names its entry.
  for (const Entry& e : entries) EXPECT_EQ(AfxLoadString(e.id), e.text) << "string " << e.id;
  EXPECT_EQ(AfxLoadString(148), "");  // no such entry
}

}  // namespace
