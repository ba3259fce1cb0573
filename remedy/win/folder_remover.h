// CFolderRemover deletes a file or a whole folder tree, asking before each
// read-only file; CFExeption carries a system error out of the recursion.
#ifndef QX_REMEDY_WIN_FOLDER_REMOVER_H_
#define QX_REMEDY_WIN_FOLDER_REMOVER_H_

#include <windows.h>

#include <string>

#include "base/win/system_message.h"

// A system error met while removing a folder tree: its code and the
// system's text for it. Code 0 means the user cancelled.
class CFExeption {
 public:
  explicit CFExeption(DWORD code) : code_(code), text_(SystemMessageText(code)) {}
  DWORD code() const { return code_; }
  const std::string& text() const { return text_; }

 private:
  DWORD code_;
  std::string text_;
};

class CFolderRemover {
 public:
  // Deletes the file or folder tree at path. Returns true when all went
  // well or the user cancelled, false when an error stopped it; what was
  // deleted before stays deleted. The error is kept in error_text/code.
  bool Remove(const std::string& path);

  const std::string& error_text() const { return error_text_; }
  DWORD error_code() const { return error_code_; }
  // Set when some entry was left in place (a read-only file not confirmed).
  bool skipped() const { return skipped_; }

 private:
  // Throws CFExeption.
  void RemoveEntry(const std::string& path);
  // Whether the file may be deleted: asks for a read-only one (Yes makes it
  // writable, No keeps it, Cancel throws CFExeption(0)).
  bool ReadOnlyCheck(const std::string& path);

  std::string error_text_ = "No error";
  DWORD error_code_ = 0;
  bool ask_before_read_only_ = true;
  bool skipped_ = false;
};

#endif  // QX_REMEDY_WIN_FOLDER_REMOVER_H_
