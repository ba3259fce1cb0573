// Shared pieces of the removal tests: a private scratch folder, message
// boxes answered and recorded through the seam, small file helpers.
#ifndef QX_TESTS_WIN_REMEDY_TEST_UTIL_H_
#define QX_TESTS_WIN_REMEDY_TEST_UTIL_H_

#include <windows.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/path_variables.h"
#include "fw/win/message_box.h"

namespace remedy_test {

struct ShownBox {
  std::string text;
  std::string caption;
  UINT type;
};

// Records every message box and answers from a queue (IDOK when empty).
class BoxRecorder {
 public:
  BoxRecorder() {
    previous_ = SetMessageBoxHandler([this](HWND, const char* text, const char* caption,
                                            UINT type) {
      shown.push_back({text ? text : "", caption ? caption : "", type});
      if (answers.empty()) return IDOK;
      int answer = answers.front();
      answers.pop_front();
      return answer;
    });
  }
  ~BoxRecorder() { SetMessageBoxHandler(previous_); }

  std::vector<ShownBox> shown;
  std::deque<int> answers;

 private:
  MessageBoxHandler previous_;
};

inline bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h) << path;
  DWORD written = 0;
  ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
}

inline std::string ReadBytes(const std::string& path) {
  std::string bytes;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  char buf[4096];
  DWORD got = 0;
  while (::ReadFile(h, buf, sizeof(buf), &got, nullptr) && got > 0) bytes.append(buf, got);
  CloseHandle(h);
  return bytes;
}

// Deletes a tree the tests made, read-only files included.
inline void DeleteTree(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    DeleteFileA(path.c_str());
    return;
  }
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::string name = data.cFileName;
      if (name != "." && name != "..") DeleteTree(path + "\\" + name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }
  RemoveDirectoryA(path.c_str());
}

// A fresh folder in the temporary folder, deleted with its contents.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& tag) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    path_ = std::string(temp) + "qx_remedy_" + tag + "_" + std::to_string(GetCurrentProcessId());
    DeleteTree(path_);
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~ScratchFolder() { DeleteTree(path_); }
  // The folder without a trailing backslash.
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

// The folder of the running test program, with its trailing backslash.
inline std::string ProgramFolder() {
  char buf[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
  std::string path(buf, n);
  return path.substr(0, path.rfind('\\') + 1);
}

// The system's folders as the program's loaded database holds them: the
// protection that removal and quarantine get from their caller.
inline const PathVariableTable& SystemFolders() {
  static const PathVariableTable folders = [] {
    PathVariableTable table;
    std::unique_ptr<FolderSource> source = NewPlatformFolderSource();
    table.Fill(source.get());
    return table;
  }();
  return folders;
}

}  // namespace remedy_test

#endif  // QX_TESTS_WIN_REMEDY_TEST_UTIL_H_
