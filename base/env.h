// Env is the engine's view of the operating system's files: everything the
// portable code reads or writes goes through it, so tests can run natively.
#ifndef QX_BASE_ENV_H_
#define QX_BASE_ENV_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// System error codes the portable code tells apart. The values are those of
// Windows, so the platform can show its own text for any code an Env gives.
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorSharingViolation = 32;
constexpr uint32_t kErrorDiskFull = 112;
constexpr uint32_t kErrorFolderNotEmpty = 145;

// What a path names, from its attributes.
struct FileStat {
  bool folder = false;
  bool read_only = false;
  bool link = false;  // a junction or symbolic link: never entered
};

// A file opened for reading from start to end.
class SequentialFile {
 public:
  virtual ~SequentialFile() = default;
  // Reads up to n bytes into buf and sets *got (0 at the end of the file).
  // Returns false on a read error.
  virtual bool Read(size_t n, char* buf, size_t* got) = 0;
};

// A file being written from start to end.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  virtual bool Append(std::string_view data) = 0;
  // Flushes what was appended to the disk and closes the file; false when
  // any of it could not be written.
  virtual bool Close() = 0;
};

// Appends the rest of a file to *out; on a read error *out is emptied and
// false returned.
bool ReadToEnd(SequentialFile* file, std::string* out);

// Reads n bytes into *out, or fewer at the end of the file; false on a read
// error.
bool ReadUpTo(SequentialFile* file, size_t n, std::string* out);

class Env {
 public:
  virtual ~Env() = default;

  // The platform's Env, alive for the whole process.
  static Env* Default();

  // The folder of the running program with its trailing separator ("\" on
  // Windows); every file the program keeps beside itself is named from it.
  virtual std::string ProgramFolder() = 0;

  // Reads a whole file; others may read and write it meanwhile.
  virtual bool ReadFileToString(const std::string& path, std::string* out) = 0;

  // Opens a regular file for reading, letting others read it but not write
  // it. Anything else (a folder, a device, a pipe, a socket) is refused
  // without being opened, or at least without waiting and before any read,
  // so that reading never blocks and never ends.
  virtual std::unique_ptr<SequentialFile> OpenSequential(const std::string& path) = 0;

  // Writes a whole file through a temporary file beside it that is put in
  // place only once complete, so a failure never loses the old contents.
  virtual bool WriteFileAtomically(const std::string& path, std::string_view data) = 0;

  // Opens a file for reading while others may read, write and delete it:
  // the copy of a file another program holds open. Null when it cannot be
  // opened or is no file.
  virtual std::unique_ptr<SequentialFile> OpenShared(const std::string& path) = 0;

  // Creates the file, or empties an existing one, for writing; others may
  // read it meanwhile. Null when it cannot be opened.
  virtual std::unique_ptr<WritableFile> NewWritableFile(const std::string& path) = 0;

  // Puts the file from in place of the file to (created when missing), so
  // that at every moment to names either the whole old or the whole new
  // file; false, with both files as they were, when it cannot be done.
  virtual bool RenameReplacing(const std::string& from, const std::string& to) = 0;
  // Renames from to to, which must not exist: false, with nothing changed,
  // when something is there (or appeared there meanwhile).
  virtual bool RenameNoReplace(const std::string& from, const std::string& to) = 0;

  // Each of the calls below that takes error sets it, on failure, to the
  // system's code for why (kErrorFileNotFound or kErrorPathNotFound when
  // nothing is there).
  virtual bool RemoveFile(const std::string& path, uint32_t* error = nullptr) = 0;
  virtual bool FileExists(const std::string& path) = 0;

  // The size of a file in bytes.
  virtual bool GetFileSize(const std::string& path, uint64_t* size) = 0;
  // What the path names; a link is described itself, not its target.
  virtual bool Stat(const std::string& path, FileStat* stat, uint32_t* error = nullptr) = 0;
  // The names in a folder, "." and ".." left out, in the system's order.
  virtual bool ListFolder(const std::string& folder, std::vector<std::string>* names) = 0;
  // Removes an empty folder, or a link to a folder (never what it points at).
  virtual bool RemoveFolder(const std::string& path, uint32_t* error = nullptr) = 0;
  // Clears the read-only attribute (every attribute: the file becomes normal).
  virtual bool MakeWritable(const std::string& path, uint32_t* error = nullptr) = 0;
};

#endif  // QX_BASE_ENV_H_
