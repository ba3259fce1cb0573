// The threat database on Windows: the path variable table filled from the
// real registry and folders, and vizuz.dat loaded from the program folder
// through compress.dll and enc_dec.dll.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/crc32.h"
#include "base/env.h"
#include "db/payload_writer.h"
#include "db/threat_database.h"

namespace {

const char kShellFolders[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Plants a value under HKCU Shell Folders (or removes it) and puts the old
// one back afterwards.
class PlantedValue {
 public:
  PlantedValue(const char* name, DWORD type, const std::string* data) : name_(name) {
    HKEY key;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD size = 0;
    had_ = RegQueryValueExA(key, name, nullptr, &old_type_, nullptr, &size) == ERROR_SUCCESS;
    if (had_) {
      old_.resize(size);
      RegQueryValueExA(key, name, nullptr, &old_type_, reinterpret_cast<BYTE*>(&old_[0]), &size);
    }
    if (data)
      EXPECT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data->c_str()),
                               static_cast<DWORD>(data->size() + 1)),
                ERROR_SUCCESS);
    else
      RegDeleteValueA(key, name);
    RegCloseKey(key);
  }
  ~PlantedValue() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
      return;
    if (had_)
      RegSetValueExA(key, name_, 0, old_type_, reinterpret_cast<const BYTE*>(old_.data()),
                     static_cast<DWORD>(old_.size()));
    else
      RegDeleteValueA(key, name_);
    RegCloseKey(key);
  }

 private:
  const char* name_;
  bool had_ = false;
  DWORD old_type_ = 0;
  std::string old_;
};

TEST(PathVariablesWinTest, TableComesFromTheRegistryAndTheSystemFolders) {
  std::string app_data = "C:\\h3 test\\Application Data";
  std::string local = "%USERPROFILE%\\Local Settings";  // an expandable value stays as stored
  PlantedValue a("AppData", REG_SZ, &app_data);
  PlantedValue l("Local Settings", REG_EXPAND_SZ, &local);
  PlantedValue f("Favorites", REG_SZ, nullptr);  // missing: the slot is empty

  CThreatDatabase db;  // the platform's source
  const PathVariableTable& t = db.PathVariables();
  EXPECT_EQ(t.Slot(kSlotAppData), app_data);
  EXPECT_EQ(t.Slot(kSlotLocalSettings), local);
  EXPECT_EQ(t.Slot(kSlotFavorites), "");
  EXPECT_EQ(t.Slot(kSlotPrintHood), "");
  char windows[MAX_PATH], system[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  GetSystemDirectoryA(system, MAX_PATH);
  EXPECT_EQ(t.Slot(kSlotWindows), windows);
  EXPECT_EQ(t.Slot(kSlotSystem), system);

  std::string path = "%AppData%\\bad\\x.exe";
  t.Expand(&path);
  EXPECT_EQ(path, "C:\\H3 TEST\\APPLICATION DATA\\BAD\\X.EXE");
  path = "%Favorites%\\x.url";
  t.Expand(&path);
  EXPECT_EQ(path, "\\X.URL");
  path = "%SystemDir%\\a.dll";
  t.Expand(&path);
  EXPECT_EQ(path, std::string(CharUpperA(system)) + "\\A.DLL");
}

class DatabaseFileWinTest : public ::testing::Test {
 protected:
  // The program folder is the build's bin folder, whose vizuz.dat the other
  // tests and the demo use: it is put back as it was.
  void SetUp() override {
    file_ = Env::Default()->ProgramFolder() + "vizuz.dat";
    had_file_ = Env::Default()->ReadFileToString(file_, &saved_);
  }
  void TearDown() override {
    if (had_file_) {
      EXPECT_TRUE(Env::Default()->WriteFileAtomically(file_, saved_));
    } else {
      Env::Default()->RemoveFile(file_);
    }
  }

  static std::string Image(const Payload& p) {
    std::string image, error;
    EXPECT_TRUE(EncodeDatabaseImage(WritePayload(p), &image, &error)) << error;
    return image;
  }

  std::string file_;
  std::string saved_;
  bool had_file_ = false;
};

TEST_F(DatabaseFileWinTest, LoadsVizuzDatFromTheProgramFolder) {
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  std::string expanded = std::string(CharUpperA(windows)) + "\\SYSTEM32\\EVIL.DLL";
  Payload p;
  ThreatRecord t;
  t.name = "Evil";
  t.level = 2;
  p.threats.push_back(t);
  p.sections[kSectionB].items.push_back(
      {Crc32("EVIL.DLL"), 0, "", "%WinDir%\\system32\\evil.dll"});
  ASSERT_TRUE(Env::Default()->WriteFileAtomically(file_, Image(p)));

  CThreatDatabase db;
  ASSERT_EQ(db.Load(), 1) << db.LastError();
  ASSERT_EQ(db.Threats().size(), 2u);
  int found = 0;
  const ThreatRecord* threat = nullptr;
  db.IndexB().FindByPath(expanded, "", &found, &threat);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(threat, db.Threats()[1]);

  // Another process may hold the file open for writing meanwhile.
  HANDLE h = CreateFileA(file_.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(db.Load(), 1) << db.LastError();
  CloseHandle(h);
}

TEST_F(DatabaseFileWinTest, RefusesMissingDamagedAndUnboundCases) {
  CThreatDatabase db;
  Env::Default()->RemoveFile(file_);
  EXPECT_EQ(db.Load(), 0);
  EXPECT_TRUE(db.Threats().empty());

  std::string image = Image(Payload());
  ASSERT_TRUE(Env::Default()->WriteFileAtomically(file_, image.substr(0, image.size() / 2)));
  EXPECT_EQ(db.Load(), 0);

  // A folder without the codec libraries cannot decode anything.
  ASSERT_TRUE(Env::Default()->WriteFileAtomically(file_, image));
  EXPECT_EQ(db.LoadFile(file_, "C:\\no such folder\\"), 0);
  EXPECT_NE(db.LastError().find("compress.dll"), std::string::npos) << db.LastError();
  EXPECT_EQ(db.Load(), 1) << db.LastError();
}

}  // namespace
