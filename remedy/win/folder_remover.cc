/*
 * Deletes a file or a whole folder tree depth first, removing each folder's entries before the
 * folder itself. RemoveEntry recurses and throws CFExeption at the first system error. Remove
 * catches that exception and keeps its code and text. ReadOnlyCheck puts a question for each
 * read-only file. skipped_ is shared across the whole recursion: once an entry stays, later
 * RemoveDirectoryA failures are not thrown, because those folders are still not empty.
 */
#include "remedy/win/folder_remover.h"

#include "fw/win/message_box.h"
#include "remedy/removal_messages.h"

bool CFolderRemover::Remove(const std::string& path) {
  try {
    RemoveEntry(path);
  } catch (const CFExeption& e) {
    error_text_ = e.text();
    error_code_ = e.code();
    // Code 0 is the user's Cancel and counts as true, so callers must check skipped() to tell it
    // apart from success.
    return e.code() == 0;
  }
  return true;
}

void CFolderRemover::RemoveEntry(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  // Unreadable attributes, such as a missing path, fall through to the folder branch, where
  // RemoveDirectoryA's error is thrown.
  bool known = attributes != INVALID_FILE_ATTRIBUTES;

  if (known && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    if (!ReadOnlyCheck(path)) {
      skipped_ = true;
      return;
    }
    // Throwing stops the whole walk, and whatever was deleted before stays deleted.
    if (!DeleteFileA(path.c_str())) throw CFExeption(GetLastError());
    return;
  }

  // A link to a folder elsewhere (junction or symbolic link) is removed
  // itself; walking into it would delete what it points at.
  bool is_link = known && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (!is_link) {
    std::string folder = path;
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "*.*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      struct Closer {
        HANDLE h;
        ~Closer() { FindClose(h); }
      } closer{find};
      do {
        // Walking into "." or ".." would recurse into the folder itself or its parent.
        if (lstrcmpA(data.cFileName, ".") == 0 || lstrcmpA(data.cFileName, "..") == 0) continue;
        RemoveEntry(folder + data.cFileName);
      } while (FindNextFileA(find, &data));
    }
  }
  if (!RemoveDirectoryA(path.c_str()) && !skipped_) throw CFExeption(GetLastError());
}

bool CFolderRemover::ReadOnlyCheck(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  // A file that can no longer be looked at is kept and counted as skipped.
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return true;
  if (!ask_before_read_only_) return SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL) != 0;

  size_t slash = path.rfind('\\');
  // Only the part after the last backslash is asked about: "C:\x\a.txt" gives "a.txt" followed by
  // the question's tail.
  std::string question =
      (slash == std::string::npos ? path : path.substr(slash + 1)) + kReadOnlyQuestionTail;
  switch (QxMessageBox(nullptr, question.c_str(), kReadOnlyCaption,
                       MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
      return SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL) != 0;
    case IDNO:
      return false;
    default:  // Cancel, or the box closed: stop the whole removal
      skipped_ = true;
      // Code 0 unwinds every level and reaches Remove as a cancel.
      throw CFExeption(0);
  }
}
