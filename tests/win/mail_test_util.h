// The mail tests' bed: a scratch folder that is the temporary folder (where
// the report file goes) and holds the journal of the test MAPI32.DLL, whose
// answers are set through its environment variables; the environment and
// WIN.INI's [MAIL] MAPI are put back afterwards.
#ifndef QX_TESTS_WIN_MAIL_TEST_UTIL_H_
#define QX_TESTS_WIN_MAIL_TEST_UTIL_H_

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "db/item_kind.h"
#include "db/threat_record.h"
#include "scan/scan_driver.h"

namespace mail_test {

// Two withheld findings of threat Foo: a registry key and a file.
struct FooReportSet {
  // Both entries of set point at the member foo, so they stay valid only as long as this object
  // does.
  FooReportSet() {
    foo.name = "Foo";
    foo.confirm = 1;
    set.emplace(&foo, FoundItem{kKindRegistryKey, "Software\\Foo", &foo});
    set.emplace(&foo, FoundItem{kKindFile, "C:\\foo\\readme.txt", &foo});
  }
  // Copying is deleted because a copy's set would still point at the source's foo rather than its
  // own.
  FooReportSet(const FooReportSet&) = delete;
  FooReportSet& operator=(const FooReportSet&) = delete;

  ThreatRecord foo;
  ReportSet set;
};

class MailBed {
 public:
  // All six variables are saved before any is changed, including the three it then clears, so the
  // destructor can put each back as it was.
  MailBed() {
    for (const char* name : {"TMP", "TEMP", "QXTEST_MAPI_JOURNAL", "QXTEST_MAPI_LOGON", "QXTEST_MAPI_RESOLVE",
                             "QXTEST_MAPI_SEND"})
      saved_env_.emplace_back(name, GetEnv(name));
    char value[32];
    // The default is returned only when the key is absent, which lets the destructor tell "no key"
    // from any saved value; values longer than the buffer are cut short.
    GetProfileStringA("MAIL", "MAPI", "\x01", value, sizeof value);
    saved_mapi_ = value;

    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // Tries qxmail0, qxmail1 and so on until a create succeeds, so a folder already present is
    // skipped rather than reused.
    for (int i = 0;; ++i) {
      folder_ = std::string(temp) + "qxmail" + std::to_string(i) + "\\";
      if (CreateDirectoryA(folder_.c_str(), nullptr)) break;
    }
    temp_ = folder_ + "tmp\\";
    CreateDirectoryA(temp_.c_str(), nullptr);
    journal_ = folder_ + "journal.txt";
    // Pointing both TMP and TEMP at temp_ makes GetTempPath in this process return it, so the
    // report file lands where TempFiles looks.
    SetEnvironmentVariableA("TMP", temp_.c_str());
    SetEnvironmentVariableA("TEMP", temp_.c_str());
    SetEnvironmentVariableA("QXTEST_MAPI_JOURNAL", journal_.c_str());
    // Cleared so every test starts with logons succeeding, recipients resolving and no fixed send
    // result.
    for (const char* name : {"QXTEST_MAPI_LOGON", "QXTEST_MAPI_RESOLVE", "QXTEST_MAPI_SEND"})
      SetEnvironmentVariableA(name, nullptr);
    SetWinIniMapi("1");
  }
  ~MailBed() {
    // A variable recorded as unset is removed rather than set to an empty value.
    for (const auto& e : saved_env_)
      SetEnvironmentVariableA(e.first.c_str(), e.second.second ? e.second.first.c_str() : nullptr);
    // The sentinel means the key did not exist, so it is deleted instead of written.
    WriteProfileStringA("MAIL", "MAPI", saved_mapi_ == "\x01" ? nullptr : saved_mapi_.c_str());
    DeleteAll(folder_);
  }
  MailBed(const MailBed&) = delete;
  MailBed& operator=(const MailBed&) = delete;

  // Sets (or with null clears) one of the provider's variables.
  void Set(const char* name, const char* value) { SetEnvironmentVariableA(name, value); }
  // [MAIL] MAPI of WIN.INI; null removes the key.
  void SetWinIniMapi(const char* value) { WriteProfileStringA("MAIL", "MAPI", value); }

  const std::string& folder() const { return folder_; }
  // The temporary folder, its backslash kept.
  const std::string& temp() const { return temp_; }
  // Empty when no call has been journalled yet or after ClearJournal.
  std::string Journal() const { return Read(journal_); }
  void ClearJournal() const { DeleteFileA(journal_.c_str()); }

  // The names of the files in the temporary folder.
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    // Only plain files are listed; directories, including "." and "..", are skipped.
    HANDLE find = FindFirstFileA((temp_ + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
  }

  static std::string Read(const std::string& path) {
    std::string bytes;
    // Write sharing lets the file be opened even while another handle has it open for writing; a
    // missing file yields an empty string.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return bytes;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
    CloseHandle(h);
    return bytes;
  }

  // True for "<36-character UUID>.txt".
  static bool IsReportName(const std::string& name) {
    // 36 characters plus ".txt" make 40; dashes sit at 8, 13, 18 and 23 (groups of 8-4-4-4-12) and
    // every other character is a hex digit of either case.
    if (name.size() != 40 || name.substr(36) != ".txt") return false;
    for (size_t i = 0; i < 36; ++i) {
      bool dash = i == 8 || i == 13 || i == 18 || i == 23;
      char c = name[i];
      if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
        return false;
    }
    return true;
  }

 private:
  static std::pair<std::string, bool> GetEnv(const char* name) {
    char value[1024];
    DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    // Zero means unset; a result at least the buffer size is the size needed, so a value too long
    // to save is treated as unset too.
    if (n == 0 || n >= sizeof value) return {std::string(), false};
    return {std::string(value, n), true};
  }

  // The folder must end with a backslash; subfolders are emptied recursively before the folder
  // itself is removed.
  static void DeleteAll(const std::string& folder) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) DeleteAll(folder + name + "\\");
        else DeleteFileA((folder + name).c_str());
      } while (FindNextFileA(find, &data));
      FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
  }

  // Each variable's name, then its saved value and whether it was set.
  std::vector<std::pair<std::string, std::pair<std::string, bool>>> saved_env_;
  std::string saved_mapi_;
  std::string folder_;
  std::string temp_;
  std::string journal_;
};

}  // namespace mail_test

#endif  // QX_TESTS_WIN_MAIL_TEST_UTIL_H_
