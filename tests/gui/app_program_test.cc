// quellix.exe as a process, from a copy of the program folder that lacks
// or spoils one file: the advert first, the messages each case shows, and
// how the process ends.
#include <windows.h>

#include <cstring>
#include <string>

#include "gtest/gtest.h"
#include "res/resource.h"
#include "tests/gui/app_shell_util.h"
#include "tests/gui/gui_harness.h"

namespace {

using shell_test::AllProgramFiles;
using shell_test::ProgramCopy;
using shell_test::Without;

constexpr DWORD kTimeout = 30000;

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The frame among the program's windows: message boxes share its caption,
// so it is told by its Next button.
HWND WaitForFrame(gui::Process& program, DWORD timeout) {
  DWORD start = GetTickCount();
  for (;;) {
    HWND w = gui::WaitForWindow(program.Id(), "Quellix Free", "#32770", 0);
    if (w && GetDlgItem(w, IDC_FRAME_NEXT)) return w;
    if (GetTickCount() - start >= timeout) return nullptr;
    Sleep(50);
  }
}

// Starts the program and closes its advert through the close mark.
void StartPastTheAdvert(gui::Process& program, const std::string& folder, const std::string& current = "") {
  ASSERT_TRUE(program.Start(folder, "quellix.exe", current));
  HWND advert = shell_test::WaitForAdvert(program.Id(), kTimeout);
  ASSERT_NE(advert, nullptr) << "the advert comes first";
  shell_test::CloseAdvert(advert);
}

TEST(QuellixStart, MissingDatabaseShowsTheLoadErrorOnceAndEndsWithCodeZero) {
  ProgramCopy copy(Without(AllProgramFiles(), "vizuz.dat"));
  gui::Process program;
  StartPastTheAdvert(program, copy.folder());
  HWND box = shell_test::WaitForMessageBox(program.Id(), "Spyware Database Loading Error", kTimeout);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(shell_test::MessageBoxHasIcon(box));
  shell_test::AnswerOk(box);
  ASSERT_TRUE(program.WaitForExit(kTimeout));
  EXPECT_EQ(program.ExitCode(), 0u);
}

TEST(QuellixStart, DamagedIgnoreListIsDeletedReportedAndEndsTheProgram) {
  ProgramCopy copy(AllProgramFiles());
  // A list of another version: the header's first four bytes are 2.0f.
  std::string header(144, '\0');
  float version = 2.0f;
  std::memcpy(&header[0], &version, 4);
  std::string list = copy.folder() + "ignorelist.dat";
  HANDLE file = CreateFileA(list.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, header.data(), static_cast<DWORD>(header.size()), &written, nullptr);
  CloseHandle(file);

  gui::Process program;
  StartPastTheAdvert(program, copy.folder());
  HWND box = shell_test::WaitForMessageBox(program.Id(), "Ignore list file is wrong. Load aborted, file deleted",
                                           kTimeout);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(shell_test::MessageBoxHasIcon(box));
  EXPECT_FALSE(FileExists(list));
  shell_test::AnswerOk(box);
  // The posted quit ends the frame's loop as soon as it starts.
  ASSERT_TRUE(program.WaitForExit(kTimeout));
  EXPECT_EQ(program.ExitCode(), 0u);
}

TEST(QuellixStart, FromAnotherCurrentFolderItFindsItsFiles) {
  ProgramCopy copy(Without(AllProgramFiles(), "Tips.DLL"));
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  gui::Process program;
  StartPastTheAdvert(program, copy.folder(), temp);
  HWND frame = WaitForFrame(program, kTimeout);
  ASSERT_NE(frame, nullptr);
  // The database loads (Next comes back) and no loading error shows.
  // Without Tips.DLL the start-up tip's message comes first: answer it.
  HWND tips = shell_test::WaitForMessageBox(program.Id(), "Can't load 'Tips.DLL'", kTimeout);
  ASSERT_NE(tips, nullptr);
  shell_test::AnswerOk(tips);
  ASSERT_TRUE(gui::WaitForGone(tips, kTimeout));
  // The database loads: Next comes back, which a failed load never lets it
  // do (its error ends the program instead).
  HWND next = GetDlgItem(frame, IDC_FRAME_NEXT);
  EXPECT_TRUE(gui::WaitUntil([&] { return IsWindowEnabled(next) != 0; }, kTimeout));
  EXPECT_EQ(shell_test::WaitForMessageBox(program.Id(), "Spyware Database Loading Error", 0), nullptr);
  gui::ChooseMenuCommand(frame, ID_FILE_EXIT);
  ASSERT_TRUE(program.WaitForExit(kTimeout));
  EXPECT_EQ(program.ExitCode(), 0u);
}

TEST(QuellixStart, MissingCatalogIsReportedBeforeTheFrameShows) {
  ProgramCopy copy(Without(AllProgramFiles(), "Gallimo.DLL"));
  gui::Process program;
  StartPastTheAdvert(program, copy.folder());
  HWND box = shell_test::WaitForMessageBox(program.Id(), "Can't load library Gallimo.DLL", kTimeout);
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(shell_test::MessageBoxHasIcon(box));
  // The frame waits for the answer.
  HWND frame_before = nullptr;
  HWND found = gui::WaitForWindow(program.Id(), "Quellix Free", "#32770", 0);
  if (found && found != box && GetDlgItem(found, IDC_FRAME_NEXT)) frame_before = found;
  EXPECT_EQ(frame_before, nullptr);
  shell_test::AnswerOk(box);
  HWND frame = WaitForFrame(program, kTimeout);
  ASSERT_NE(frame, nullptr);
  gui::ChooseMenuCommand(frame, ID_FILE_EXIT);
  ASSERT_TRUE(program.WaitForExit(kTimeout));
  EXPECT_EQ(program.ExitCode(), 0u);
}

TEST(QuellixStart, MissingTipsAndAboutAreReportedAtEachUse) {
  ProgramCopy copy(Without(Without(AllProgramFiles(), "Tips.DLL"), "About.DLL"));
  gui::Process program;
  StartPastTheAdvert(program, copy.folder());
  // The start-up tip.
  HWND box = shell_test::WaitForMessageBox(program.Id(), "Can't load 'Tips.DLL'", kTimeout);
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(shell_test::MessageBoxHasIcon(box));
  shell_test::AnswerOk(box);
  HWND frame = WaitForFrame(program, kTimeout);
  ASSERT_NE(frame, nullptr);
  struct Case {
    int command;
    const char* message;
  };
  const Case cases[] = {{ID_HELP_TIP_OF_THE_DAY, "Can't load 'Tips.DLL'"},
                        {ID_HELP_TIP_OF_THE_DAY, "Can't load 'Tips.DLL'"},
                        {ID_HELP_ABOUT, "Can't load 'About.DLL'"},
                        {ID_HELP_ABOUT, "Can't load 'About.DLL'"}};
  ASSERT_TRUE(gui::WaitForGone(box, kTimeout));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    gui::ChooseMenuCommand(frame, c.command);
    HWND shown = shell_test::WaitForMessageBox(program.Id(), c.message, kTimeout);
    ASSERT_NE(shown, nullptr);
    shell_test::AnswerOk(shown);
    // Gone before the next command, whose box may read the same.
    ASSERT_TRUE(gui::WaitForGone(shown, kTimeout));
  }
  gui::ChooseMenuCommand(frame, ID_FILE_EXIT);
  ASSERT_TRUE(program.WaitForExit(kTimeout));
  EXPECT_EQ(program.ExitCode(), 0u);
}

}  // namespace
