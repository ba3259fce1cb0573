// CFolderRemover deletes a file or a whole folder tree, asking before each
// read-only file; CFExeption carries a system error out of the recursion.
#ifndef QX_REMEDY_FOLDER_REMOVER_H_
#define QX_REMEDY_FOLDER_REMOVER_H_

#include <cstdint>
#include <string>
#include <utility>

class Env;
class RemedyHost;

// A system error met while removing a folder tree: its code and the
// system's text for it. Code 0 means the user cancelled.
class CFExeption {
 public:
  CFExeption(uint32_t code, std::string text) : code_(code), text_(std::move(text)) {}
  uint32_t code() const { return code_; }
  const std::string& text() const { return text_; }

 private:
  uint32_t code_;
  std::string text_;
};

class CFolderRemover {
 public:
  // Files through env; questions and error texts from host.
  CFolderRemover(Env* env, RemedyHost* host) : env_(env), host_(host) {}

  // Deletes the file or folder tree at path. Returns true when all went
  // well or the user cancelled, false when an error stopped it; what was
  // deleted before stays deleted. The error is kept in error_text/code.
  bool Remove(const std::string& path);

  const std::string& error_text() const { return error_text_; }
  uint32_t error_code() const { return error_code_; }
  // Set when some entry was left in place (a read-only file not confirmed).
  bool skipped() const { return skipped_; }

 private:
  // Throws CFExeption.
  void RemoveEntry(const std::string& path);
  // Whether the file may be deleted: asks for a read-only one (Yes makes it
  // writable, No keeps it, Cancel throws CFExeption(0)).
  bool ReadOnlyCheck(const std::string& path);
  [[noreturn]] void Throw(uint32_t code);

  Env* env_;
  RemedyHost* host_;
  std::string error_text_ = "No error";
  uint32_t error_code_ = 0;
  bool ask_before_read_only_ = true;
  bool skipped_ = false;
};

#endif  // QX_REMEDY_FOLDER_REMOVER_H_
