// Gallimo.DLL as the program uses it: bound by the frame, its menu in the
// menu bar, product pages opened through the prefix's http handler, and the
// advice form posting to a server of the test's own on 127.0.0.1.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/win/addon_library.h"
#include "gtest/gtest.h"
#include "res/gallimo_resource.h"
#include "res/resource.h"
#include "tests/gui/addon_test_util.h"
#include "tests/gui/app_shell_util.h"
#include "tests/gui/gui_harness.h"
#include "ui/win/adver_dialog.h"

namespace {

using addon_test::HttpRequest;
using addon_test::RecordingHttpServer;
using addon_test::ScopedServerSetting;
using addon_test::ScopedUrlRecorder;

// Milliseconds for every wait in this file. A wait that runs out leaves a null window, an empty
// text or false, so the expectations fail instead of the test hanging.
constexpr DWORD kTimeout = 20000;
// The caption by which driver threads find the advice form among this process's dialogs.
const char kFormCaption[] = "Advice to Vandrel";

// Signatures the library's exports are cast to. The tests expect InitMenu to give 1 for a menu bar
// and 0 for null, and OnCommand to give 0 for a command it does not claim.
typedef void (*InitAppInfoFn)(const char*, const char*);
typedef int (*InitMenuFn)(HMENU);
typedef int (*OnCommandFn)(UINT);

// Gallimo.DLL loaded from the program folder, as the program loads it.
class Gallimo {
 public:
  // module_ stays null when the load fails; tests assert loaded() before calling any export.
  Gallimo() : module_(LoadLibraryA((gui::BinFolder() + "Gallimo.DLL").c_str())) {}
  ~Gallimo() { Free(); }
  // Can be called before destruction, as the cancel test does. Nulling module_ keeps the
  // destructor from freeing again, and FreeLibrary drops only this object's reference.
  void Free() {
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
  }
  bool loaded() const { return module_ != nullptr; }
  // Each call looks the export up by name and calls straight through the cast pointer.
  void InitAppInfo(const char* name, const char* version) {
    reinterpret_cast<InitAppInfoFn>(GetProcAddress(module_, "InitAppInfo"))(name, version);
  }
  int InitMenu(HMENU menu) { return reinterpret_cast<InitMenuFn>(GetProcAddress(module_, "InitMenu"))(menu); }
  int OnCommand(UINT id) { return reinterpret_cast<OnCommandFn>(GetProcAddress(module_, "OnCommand"))(id); }

 private:
  HMODULE module_;
};

// The catalog as the menu should hold it: each program's pop-up with its
// details and download commands.
struct ProgramEntry {
  // The ids the "&Details" and "&Download" items of one program's pop-up must carry.
  UINT details;
  UINT download;
};
// Nine entries, one for each pop-up at catalog positions 0 to 8, in menu order.
const ProgramEntry kTopPrograms[] = {
    {38772, 38773}, {38775, 38776}, {38778, 38779}, {38781, 38782}, {38784, 38785},
    {38787, 38788}, {32806, 32807}, {38790, 38791}, {38793, 38794},
};
// The three pop-ups inside the catalog's item at position 9.
const ProgramEntry kNestedPrograms[] = {{38798, 38799}, {38800, 38801}, {38802, 38803}};

// Reads by position. The buffer starts empty, so a position without a string gives "", and longer
// texts are cut to 127 characters.
std::string MenuText(HMENU menu, int position) {
  char text[128] = "";
  GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
  return text;
}

// Checks one program's pop-up: "&Details" and "&Download" with their ids.
void ExpectProgramPopup(HMENU popup, const ProgramEntry& entry) {
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(GetMenuItemCount(popup), 2);
  EXPECT_EQ(MenuText(popup, 0), "&Details");
  EXPECT_EQ(GetMenuItemID(popup, 0), entry.details);
  EXPECT_EQ(MenuText(popup, 1), "&Download");
  EXPECT_EQ(GetMenuItemID(popup, 1), entry.download);
}

// Twelve items: 9 program pop-ups, 1 nested pop-up, 1 separator and the advice command (9 + 1 + 1
// + 1).
void ExpectCatalogMenu(HMENU catalog) {
  ASSERT_NE(catalog, nullptr);
  ASSERT_EQ(GetMenuItemCount(catalog), 12);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE("pop-up " + std::to_string(i + 1));
    EXPECT_FALSE(MenuText(catalog, i).empty());
    ExpectProgramPopup(GetSubMenu(catalog, i), kTopPrograms[i]);
  }
  // Position 6 is checked for its exact text as well as for its pop-up.
  EXPECT_EQ(MenuText(catalog, 6), "Quellix Free");
  HMENU more = GetSubMenu(catalog, 9);
  ASSERT_NE(more, nullptr);
  ASSERT_EQ(GetMenuItemCount(more), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("nested pop-up " + std::to_string(i + 1));
    ExpectProgramPopup(GetSubMenu(more, i), kNestedPrograms[i]);
  }
  // Only MIIM_FTYPE is requested, so only fType is filled in.
  MENUITEMINFOA separator = {sizeof separator, MIIM_FTYPE};
  GetMenuItemInfoA(catalog, 10, TRUE, &separator);
  EXPECT_TRUE(separator.fType & MFT_SEPARATOR);
  EXPECT_EQ(MenuText(catalog, 11), "&Send an Advice to Vandrel");
  EXPECT_EQ(GetMenuItemID(catalog, 11), static_cast<UINT>(ID_CATALOG_SEND_ADVICE));
}

// What the advice form shows in its fields.
struct FormTexts {
  // Member order matches ReadForm's braces and the brace-written cases below: from, to,
  // application, version, message.
  std::string from, to, application, version, message;
};

FormTexts ReadForm(HWND form) {
  auto text = [&](int id) { return gui::WindowText(GetDlgItem(form, id)); };
  return {text(IDC_ADVICE_FROM), text(IDC_ADVICE_TO), text(IDC_ADVICE_APPLICATION), text(IDC_ADVICE_VERSION),
          text(IDC_ADVICE_MESSAGE)};
}

// Every field but `to` is written, so `to` keeps the form's own text; the cases pass "" there only
// to fill the slot.
void FillForm(HWND form, const FormTexts& fields) {
  SetDlgItemTextA(form, IDC_ADVICE_FROM, fields.from.c_str());
  SetDlgItemTextA(form, IDC_ADVICE_APPLICATION, fields.application.c_str());
  SetDlgItemTextA(form, IDC_ADVICE_VERSION, fields.version.c_str());
  SetDlgItemTextA(form, IDC_ADVICE_MESSAGE, fields.message.c_str());
}

// A message box of this process that shows `text`: its caption and icon,
// answered with OK. Empty caption when none came.
struct Box {
  // caption stays empty and icon null when no box with the awaited text came within the timeout.
  std::string caption;
  HICON icon = nullptr;
};

// Enumeration callback that keeps the first child answering STM_GETICON with an icon. Returning
// FALSE stops the walk, and icon stays null when no child has one.
BOOL CALLBACK FindBoxIcon(HWND hwnd, LPARAM param) {
  HICON icon = reinterpret_cast<HICON>(SendMessageA(hwnd, STM_GETICON, 0, 0));
  if (icon) {
    *reinterpret_cast<HICON*>(param) = icon;
    return FALSE;
  }
  return TRUE;
}

// Matches the box by its whole text, so which outcome the form reported is told by the text given
// here.
Box AnswerBox(const std::string& text) {
  Box box;
  HWND hwnd = shell_test::WaitForMessageBox(GetCurrentProcessId(), text, kTimeout);
  // An empty Box makes the caller's caption and icon expectations fail rather than wait again.
  if (!hwnd) return box;
  box.caption = gui::WindowText(hwnd);
  // Captures the icon before OK destroys the box.
  EnumChildWindows(hwnd, &FindBoxIcon, reinterpret_cast<LPARAM>(&box.icon));
  shell_test::AnswerOk(hwnd);
  // Gone before the next step looks for another.
  gui::WaitForGone(hwnd, kTimeout);
  return box;
}

// Boxes are told apart by handle equality with the shared system icons loaded with no instance.
HICON ErrorIcon() { return LoadIconA(nullptr, IDI_ERROR); }
HICON InformationIcon() { return LoadIconA(nullptr, IDI_INFORMATION); }

// The outcome texts, matched whole by WaitForMessageBox.
const char kSentText[] = "The message was sent. Thank you very much!";
const char kCancelledText[] = "The sending was canceled. Feel free to send any suggestions!";
const char kNotSentText[] = "Sorry, the message was not sent. Only Direct connection supported.";
const char kEmptyText[] = "Some fields is empty. Please try again";
const char kAddressText[] = "If you want to specify email, please put it to the message field only!";

// Runs the advice command on this thread (it returns when the form closes)
// while `drive` works the form from another; the form is closed afterwards
// if `drive` left it open. False when the form never showed.
bool RunAdviceForm(Gallimo& gallimo, const std::function<void(HWND)>& drive, int* result = nullptr) {
  // Written by the driver and read only after join(), which orders the two threads' access.
  bool shown = false;
  std::thread driver([&] {
    HWND form = gui::WaitForOwnWindow(kFormCaption, "#32770", kTimeout);
    shown = form != nullptr;
    if (!form) return;
    drive(form);
    // Posted Close lets OnCommand on this thread return even when drive left the form open; the
    // driver does not wait for it.
    if (IsWindow(form)) PostMessageA(form, WM_COMMAND, MAKEWPARAM(IDC_ADVICE_CLOSE, BN_CLICKED), 0);
  });
  // The form runs modally on this thread, so this returns only once the form has closed. Its value
  // reaches the caller through result.
  int handled = gallimo.OnCommand(ID_CATALOG_SEND_ADVICE);
  driver.join();
  if (result) *result = handled;
  return shown;
}

// The sending window: captionless, with its progress bar.
BOOL CALLBACK MatchSending(HWND hwnd, LPARAM param) {
  // Matches a visible dialog-class window of this process that has the progress child. A longer
  // class name is cut to 15 characters and so never equals "#32770".
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  char name[16] = "";
  GetClassNameA(hwnd, name, sizeof name);
  if (pid == GetCurrentProcessId() && IsWindowVisible(hwnd) && lstrcmpA(name, "#32770") == 0 &&
      GetDlgItem(hwnd, IDC_SENDING_PROGRESS)) {
    *reinterpret_cast<HWND*>(param) = hwnd;
    return FALSE;
  }
  return TRUE;
}

HWND WaitForSendingWindow() {
  // Polls every 20 ms. Unsigned subtraction of tick counts stays right when GetTickCount wraps.
  for (DWORD start = GetTickCount(); GetTickCount() - start < kTimeout; Sleep(20)) {
    HWND found = nullptr;
    EnumWindows(&MatchSending, reinterpret_cast<LPARAM>(&found));
    if (found) return found;
  }
  return nullptr;
}

// The tool tip text the window's tool tip control gives `tool`.
std::string ToolTipOf(HWND window, HWND tool) {
  // Walks the top-level tool tip windows and asks only one that `window` owns. It returns that
  // one's answer even when it knows no such tool, and "" when no owned tip exists.
  for (HWND tip = nullptr; (tip = FindWindowExA(nullptr, tip, TOOLTIPS_CLASSA, nullptr));) {
    if (GetWindow(tip, GW_OWNER) != window) continue;
    char text[80] = "";
    TOOLINFOA info = {};
    // The smallest TOOLINFOA size, which the control accepts for TTM_GETTEXTA.
    info.cbSize = TTTOOLINFOA_V1_SIZE;
    info.hwnd = window;
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    info.lpszText = text;
    SendMessageA(tip, TTM_GETTEXTA, 0, reinterpret_cast<LPARAM>(&info));
    return text;
  }
  return "";
}

TEST(CatalogBinding, TheFrameShowsTheCatalogOpensPagesAndKeepsItsOwnCommands) {
  // Pages go to port 8123 on this machine, and browser records the URLs the program opens so
  // WaitForUrls can return them.
  ScopedServerSetting server("http://127.0.0.1:8123");
  ScopedUrlRecorder browser;
  shell_test::QuietFrame frame;
  bool shown = false, still_open = false;
  std::vector<std::string> titles, urls;
  FormTexts defaults;
  // The driver works the frame while DoModal holds this thread; every result it gathers is read
  // after join().
  std::thread driver([&] {
    HWND hwnd = gui::WaitForOwnWindow("Quellix Free", "#32770", kTimeout);
    shown = hwnd != nullptr;
    if (!hwnd) return;
    HMENU bar = GetMenu(hwnd);
    for (int i = 0; i < GetMenuItemCount(bar); ++i) titles.push_back(MenuText(bar, i));
    // The last item of the bar is taken as the catalog.
    ExpectCatalogMenu(GetSubMenu(bar, GetMenuItemCount(bar) - 1));
    // The catalog opened by its mnemonic, for the screenshot.
    PostMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, 'a');
    // "#32768" is the class of a menu pop-up, which has no caption.
    if (HWND popup = gui::WaitForOwnWindow("", "#32768", kTimeout)) {
      RedrawWindow(popup, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
      gui::SaveScreenshot(GetDesktopWindow(), gui::ScreenshotFolder() + "catalog_menu.bmp");
    }
    // Ends the menu loop so the menu commands that follow reach the frame.
    SendMessageA(hwnd, WM_CANCELMODE, 0, 0);
    // A download and a details page: the library's, never the frame's.
    gui::ChooseMenuCommand(hwnd, ID_CATALOG_3_DOWNLOAD);
    gui::ChooseMenuCommand(hwnd, ID_CATALOG_QUELLIX_DETAILS);
    // Both pages are awaited before checking that the frame stayed open, so neither command closed
    // it.
    urls = browser.WaitForUrls(2, kTimeout);
    still_open = IsWindowVisible(hwnd) != FALSE;
    // The advice form knows the program by the frame's caption and version.
    gui::ChooseMenuCommand(hwnd, ID_CATALOG_SEND_ADVICE);
    // The form's defaults are read before Close, and Close lets the driver reach the exit command.
    if (HWND form = gui::WaitForOwnWindow(kFormCaption, "#32770", kTimeout)) {
      defaults = ReadForm(form);
      RedrawWindow(form, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      gui::SaveScreenshot(form, gui::ScreenshotFolder() + "advice_form.bmp");
      shell_test::SendClick(form, IDC_ADVICE_CLOSE);
    }
    // The frame's own commands still reach it.
    gui::ChooseMenuCommand(hwnd, ID_FILE_EXIT);
  });
  INT_PTR result = frame.DoModal();
  driver.join();
  ASSERT_TRUE(shown);
  EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Tools", "&Help", "&All Programs"}));
  EXPECT_EQ(urls, (std::vector<std::string>{"http://127.0.0.1:8123/download_prog.php?id_prog=7",
                                            "http://127.0.0.1:8123/viewprogram.php?prog=16"}));
  EXPECT_TRUE(still_open);
  EXPECT_EQ(defaults.from, "Anonymous");
  EXPECT_EQ(defaults.to, "Vandrel Team");
  EXPECT_EQ(defaults.application, "Quellix Free");
  EXPECT_EQ(defaults.version, "2.0");
  EXPECT_EQ(defaults.message, "");
  // Exit posted its quit, which ended the frame's run.
  EXPECT_EQ(result, -1);
  EXPECT_EQ(gui::TakeQuitMessage(), 0);
}

TEST(CatalogBinding, OnlyTheCatalogsCommandsAreClaimed) {
  ScopedUrlRecorder browser;
  // Unlike the Gallimo wrapper, this goes through the program's own binding to the library.
  CCatalogAddon catalog;  // the program's binding, with the real library
  struct Case {
    UINT id;
    bool claimed;
  };
  // Before InitMenu the library claims nothing.
  EXPECT_FALSE(catalog.OnCommand(ID_CATALOG_1_DETAILS));
  catalog.InitAppInfo("Quellix Free", "2.0");
  HMENU bar = CreateMenu();
  catalog.InitMenu(bar);
  // Two catalog ids are claimed. The frame's own commands, IDOK and an id in neither table are
  // not.
  const Case cases[] = {
      {ID_CATALOG_1_DETAILS, true},    {ID_CATALOG_MORE_3_DOWNLOAD, true}, {ID_FILE_EXIT, false},
      {ID_HELP_ABOUT, false},          {IDOK, false},                      {38797, false},
  };
  // Only the two claimed cases are expected to open pages, which gives the two URLs awaited below.
  for (const Case& c : cases) EXPECT_EQ(catalog.OnCommand(c.id), c.claimed) << c.id;
  // Without a setting, the pages are on the built-in server.
  EXPECT_EQ(browser.WaitForUrls(2, kTimeout),
            (std::vector<std::string>{"http://www.vandrel.example/download_prog.php?id_prog=17",
                                      "http://www.vandrel.example/viewprogram.php?prog=8"}));
  DestroyMenu(bar);
}

TEST(CatalogLibrary, InitMenuNeedsAMenuBar) {
  Gallimo gallimo;
  ASSERT_TRUE(gallimo.loaded());
  // A null bar gives 0 and leaves the library uninitialised, so the catalog id after it is still
  // unclaimed.
  EXPECT_EQ(gallimo.InitMenu(nullptr), 0);
  EXPECT_EQ(gallimo.OnCommand(ID_CATALOG_1_DETAILS), 0);  // still not initialised
  HMENU bar = CreateMenu();
  // One item first: the catalog must be appended after it, giving 2 items with the catalog at
  // position 1.
  AppendMenuA(bar, MF_STRING, 1, "&First");
  EXPECT_EQ(gallimo.InitMenu(bar), 1);
  ASSERT_EQ(GetMenuItemCount(bar), 2);
  EXPECT_EQ(MenuText(bar, 1), "&All Programs");
  ExpectCatalogMenu(GetSubMenu(bar, 1));
  DestroyMenu(bar);
}

TEST(CatalogUrls, TheAdvertsMoreAreaOpensItsPageOnTheConfiguredServer) {
  ScopedServerSetting server("http://127.0.0.1:8124");
  ScopedUrlRecorder browser;
  CAdverDialog advert;
  std::thread driver([&] {
    HWND hwnd = nullptr;
    // Reads m_hWnd from another thread while DoModal creates the window: up to 500 tries of 20 ms,
    // about 10 s.
    for (int i = 0; i < 500 && !(hwnd = advert.m_hWnd); ++i) Sleep(20);
    // The only check is the one URL this press at client point 97,178 opens; the advert is not
    // closed here.
    if (hwnd) PostMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(97, 178));
  });
  advert.DoModal();
  driver.join();
  EXPECT_EQ(browser.WaitForUrls(1, kTimeout),
            std::vector<std::string>{"http://127.0.0.1:8124/viewprogram.php?prog=16"});
}

TEST(AdviceForm, InitMenuBeforeInitAppInfoLeavesTheProgramFieldsEmptyAndClearRestoresThem) {
  Gallimo gallimo;
  ASSERT_TRUE(gallimo.loaded());
  HMENU bar = CreateMenu();
  // The menu comes before any program name or version, so the form starts with those fields empty.
  ASSERT_EQ(gallimo.InitMenu(bar), 1);
  FormTexts first, edited, cleared;
  ASSERT_TRUE(RunAdviceForm(gallimo, [&](HWND form) {
    first = ReadForm(form);
    FillForm(form, {"Someone", "", "Other program", "9.9", "A message"});
    edited = ReadForm(form);
    // Clear restores the defaults as they stand. With no app info given yet, the program fields go
    // back to empty, not to what was typed.
    shell_test::SendClick(form, IDC_ADVICE_CLEAR);
    cleared = ReadForm(form);
  }));
  EXPECT_EQ(first.from, "Anonymous");
  EXPECT_EQ(first.to, "Vandrel Team");
  EXPECT_EQ(first.application, "");
  EXPECT_EQ(first.version, "");
  EXPECT_EQ(first.message, "");
  EXPECT_EQ(edited.message, "A message");
  EXPECT_EQ(cleared.from, first.from);
  EXPECT_EQ(cleared.to, first.to);
  EXPECT_EQ(cleared.application, first.application);
  EXPECT_EQ(cleared.version, first.version);
  EXPECT_EQ(cleared.message, "");

  // Given later, the program's name and version are the form's next defaults.
  gallimo.InitAppInfo("Quellix Free", "2.0");
  FormTexts second;
  ASSERT_TRUE(RunAdviceForm(gallimo, [&](HWND form) { second = ReadForm(form); }));
  EXPECT_EQ(second.application, "Quellix Free");
  EXPECT_EQ(second.version, "2.0");
  DestroyMenu(bar);
}

TEST(AdviceForm, PostsTheTrimmedEscapedFieldsToTheServer) {
  RecordingHttpServer server;
  ScopedServerSetting setting(server.BaseUrl());
  Gallimo gallimo;
  ASSERT_TRUE(gallimo.loaded());
  gallimo.InitAppInfo("Quellix Free", "2.0");
  HMENU bar = CreateMenu();
  gallimo.InitMenu(bar);
  // Outer whitespace on every field, plus inner CRLF, &, %, ?, +, =, #, a non-ASCII byte and a
  // literal %41 in the message, to test both trimming and escaping.
  const FormTexts typed = {"  Ann O'Nym\t", "", " Quellix Free", "2.0 ",
                            "\r\n Tom & Jerry: 50% off? C++ = fun #1\r\nsecond line \xE9 %41 \r\n"};
  Box box;
  FormTexts after;
  bool send_enabled = false;
  int handled = -1;
  ASSERT_TRUE(RunAdviceForm(gallimo, [&](HWND form) {
    FillForm(form, typed);
    // Posted: Send shows a modal box on the form's thread, and this thread must answer it, so a
    // send would not return.
    PostMessageA(form, WM_COMMAND, MAKEWPARAM(IDC_ADVICE_SEND, BN_CLICKED), 0);
    box = AnswerBox(kSentText);
    after = ReadForm(form);
    send_enabled = IsWindowEnabled(GetDlgItem(form, IDC_ADVICE_SEND)) != FALSE;
  }, &handled));
  EXPECT_EQ(handled, 0);  // the program goes on with its own handling
  EXPECT_EQ(box.caption, "Success");
  EXPECT_EQ(box.icon, InformationIcon());
  EXPECT_TRUE(send_enabled);
  EXPECT_EQ(after.message, typed.message);  // the form keeps what was sent

  // The request is checked only after the form has closed; the server keeps what it received.
  std::vector<HttpRequest> requests = server.WaitForRequests(1, kTimeout);
  ASSERT_EQ(requests.size(), 1u);
  const HttpRequest& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/send_advice.php");
  EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(request.Header("User-Agent"), "Microsoft Internet Explorer");
  // rfind at position 0 is a starts-with test on the body.
  EXPECT_EQ(request.body.rfind("submit=1&from=", 0), 0u) << request.body;
  // Spaces in the values must arrive encoded, never raw.
  EXPECT_EQ(request.body.find(' '), std::string::npos) << request.body;
  // Decoded as a server script decodes a form, every text arrives whole.
  std::vector<std::pair<std::string, std::string>> want = {
      {"submit", "1"},
      {"from", "Ann O'Nym"},
      {"subject", "Quellix Free - 2.0"},
      {"msg", "Tom & Jerry: 50% off? C++ = fun #1\r\nsecond line \xE9 %41"},
  };
  EXPECT_EQ(addon_test::FormFields(request.body), want) << request.body;
  DestroyMenu(bar);
}

TEST(AdviceForm, RefusesEmptyFieldsAndAnAddressInFromButTakesALeadingAt) {
  RecordingHttpServer server;
  ScopedServerSetting setting(server.BaseUrl());
  Gallimo gallimo;
  ASSERT_TRUE(gallimo.loaded());
  // An empty version makes the subject end in " - " before trimming.
  gallimo.InitAppInfo("Quellix Free", "");
  HMENU bar = CreateMenu();
  gallimo.InitMenu(bar);
  struct Case {
    FormTexts fields;
    const char* text;
    const char* caption;
    bool error_icon;
  };
  // The checks run in the order the texts show: an empty message, From or application gives
  // kEmptyText. An "@" after the first character of From gives kAddressText, and one at the start
  // is accepted.
  const Case cases[] = {
      {{"Anonymous", "", "Quellix Free", "", ""}, kEmptyText, "Error", true},
      {{"", "", "Quellix Free", "", "text"}, kEmptyText, "Error", true},
      {{"Anonymous", "", "", "", "text"}, kEmptyText, "Error", true},
      {{"me@example.org", "", "Quellix Free", "", "text"}, kAddressText, "Error", true},
      {{"me@", "", "Quellix Free", "", "text"}, kAddressText, "Error", true},
      // A leading "@" is a name, and an empty version is allowed.
      {{"@nick", "", "Quellix Free", "", "text"}, kSentText, "Success", false},
  };
  std::vector<Box> boxes;
  ASSERT_TRUE(RunAdviceForm(gallimo, [&](HWND form) {
    // One form takes every case. Each box is answered and gone before the next fill, so AnswerBox
    // cannot find an earlier case's box.
    for (const Case& c : cases) {
      FillForm(form, c.fields);
      PostMessageA(form, WM_COMMAND, MAKEWPARAM(IDC_ADVICE_SEND, BN_CLICKED), 0);
      boxes.push_back(AnswerBox(c.text));
    }
  }));
  ASSERT_EQ(boxes.size(), sizeof cases / sizeof cases[0]);
  for (size_t i = 0; i < boxes.size(); ++i) {
    SCOPED_TRACE(cases[i].text);
    EXPECT_EQ(boxes[i].caption, cases[i].caption);
    EXPECT_EQ(boxes[i].icon, cases[i].error_icon ? ErrorIcon() : InformationIcon());
  }
  // Only the accepted form reached the server.
  std::vector<HttpRequest> requests = server.WaitForRequests(1, kTimeout);
  ASSERT_EQ(requests.size(), 1u);
  std::vector<std::pair<std::string, std::string>> fields = addon_test::FormFields(requests[0].body);
  // submit, from, subject and msg, in the order of the accepted post.
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields[1].second, "@nick");
  // The subject "Quellix Free - " is sent trimmed, as every value is.
  EXPECT_EQ(fields[2].second, "Quellix Free -");
  DestroyMenu(bar);
}

TEST(AdviceForm, AServerThatRefusesOrFailsGivesTheConnectionProblem) {
  // Answers every request with 404, so the request arrives but the script is reported missing.
  RecordingHttpServer missing_script(404);
  struct Case {
    const char* name;
    std::string server;
  };
  // A refused connection and a 404 answer are expected to give the same box.
  const Case cases[] = {
      {"nothing listens", "http://127.0.0.1:" + std::to_string(addon_test::RefusingPort())},
      {"the script is missing", missing_script.BaseUrl()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedServerSetting setting(c.server);
    Gallimo gallimo;
    ASSERT_TRUE(gallimo.loaded());
    gallimo.InitAppInfo("Quellix Free", "2.0");
    HMENU bar = CreateMenu();
    gallimo.InitMenu(bar);
    Box box;
    bool send_enabled = false;
    ASSERT_TRUE(RunAdviceForm(gallimo, [&](HWND form) {
      SetDlgItemTextA(form, IDC_ADVICE_MESSAGE, "Hello");
      PostMessageA(form, WM_COMMAND, MAKEWPARAM(IDC_ADVICE_SEND, BN_CLICKED), 0);
      box = AnswerBox(kNotSentText);
      send_enabled = IsWindowEnabled(GetDlgItem(form, IDC_ADVICE_SEND)) != FALSE;
    }));
    EXPECT_EQ(box.caption, "Connection problem");
    EXPECT_EQ(box.icon, ErrorIcon());
    // Send is enabled again after the failure, so the form can be sent again.
    EXPECT_TRUE(send_enabled);
    DestroyMenu(bar);
  }
}

TEST(AdviceForm, CancelLeavesTheWorkerToFinishAlone) {
  // hold keeps each request unanswered until Release, so the worker is still waiting when Cancel
  // comes.
  RecordingHttpServer server(200, /*hold=*/true);
  ScopedServerSetting setting(server.BaseUrl());
  Gallimo gallimo;
  ASSERT_TRUE(gallimo.loaded());
  gallimo.InitAppInfo("Quellix Free", "2.0");
  HMENU bar = CreateMenu();
  gallimo.InitMenu(bar);
  Box box;
  bool sending_shown = false, closed_at_once = false;
  std::string tool_tip, description;
  ASSERT_TRUE(RunAdviceForm(gallimo, [&](HWND form) {
    SetDlgItemTextA(form, IDC_ADVICE_MESSAGE, "Held on the way");
    PostMessageA(form, WM_COMMAND, MAKEWPARAM(IDC_ADVICE_SEND, BN_CLICKED), 0);
    HWND sending = WaitForSendingWindow();
    sending_shown = sending != nullptr;
    if (!sending) return;
    // The request is at the server, which holds it.
    server.WaitForRequests(1, kTimeout);
    description = gui::WindowText(GetDlgItem(sending, IDC_SENDING_DESCRIPTION));
    tool_tip = ToolTipOf(sending, GetDlgItem(sending, IDC_SENDING_CANCEL));
    RedrawWindow(sending, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    gui::SaveScreenshot(sending, gui::ScreenshotFolder() + "advice_sending.bmp");
    shell_test::SendClick(sending, IDC_SENDING_CANCEL);
    // Checked right after the handled click, while the server still holds the request: the window
    // is gone or hidden without waiting for the worker.
    closed_at_once = !IsWindow(sending) || !IsWindowVisible(sending);
    box = AnswerBox(kCancelledText);
  }));
  EXPECT_TRUE(sending_shown);
  EXPECT_EQ(description, "Sending advice to Vandrel");
  EXPECT_EQ(tool_tip, "Cancel");
  EXPECT_TRUE(closed_at_once);
  EXPECT_EQ(box.caption, "Information");
  EXPECT_EQ(box.icon, InformationIcon());

  // The program lets go of the library while the request still runs: the
  // worker keeps it loaded, finishes when the server answers, reports to
  // no one, and only then is the library unloaded.
  DestroyMenu(bar);
  gallimo.Free();
  // Another reference still keeps the module loaded after this object's FreeLibrary.
  EXPECT_NE(GetModuleHandleA("Gallimo.DLL"), nullptr);
  // Lets the server answer; WaitForClosed waits until the held connection has ended.
  server.Release();
  EXPECT_TRUE(server.WaitForClosed(1, kTimeout));
  bool unloaded = false;
  // Polls every 20 ms until the module is gone or the timeout passes.
  for (DWORD start = GetTickCount(); !unloaded && GetTickCount() - start < kTimeout; Sleep(20))
    unloaded = GetModuleHandleA("Gallimo.DLL") == nullptr;
  EXPECT_TRUE(unloaded);
  // The worker has ended with the library: a stray report would be queued.
  gui::PumpPending();
}

}  // namespace
