// The Win32 Env: ANSI file API, program folder from the module file name.
#include <windows.h>

#include <string>
#include <vector>

#include "base/env.h"
#include "base/win/file_replace.h"

namespace {

// Reads a Win32 handle it owns, closing it on destruction.
class WinSequentialFile : public SequentialFile {
 public:
  explicit WinSequentialFile(HANDLE h) : h_(h) {}
  ~WinSequentialFile() override { CloseHandle(h_); }

  bool Read(size_t n, char* buf, size_t* got) override {
    *got = 0;
    // Capped at 1 GiB per call because ReadFile takes a DWORD count; got may be less than n, and 0
    // at end of file.
    DWORD want = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
    DWORD read = 0;
    if (!ReadFile(h_, buf, want, &read, nullptr)) return false;
    *got = read;
    return true;
  }

 private:
  HANDLE h_;
};

// Hands GetLastError back when the caller asked for it and yields false, for the "ok ||
// Failed(error)" pattern.
bool Failed(uint32_t* error) {
  if (error != nullptr) *error = GetLastError();
  return false;
}

HANDLE OpenForReading(const std::string& path, DWORD share) {
  return CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

bool WriteAll(HANDLE h, const char* p, size_t n) {
  while (n > 0) {
    // Writes in pieces of at most 16 MiB and loops on partial writes. A write of zero bytes counts
    // as failure, so the loop cannot spin.
    DWORD chunk = n > 0x1000000u ? 0x1000000u : static_cast<DWORD>(n);
    DWORD written = 0;
    if (!WriteFile(h, p, chunk, &written, nullptr) || written == 0) return false;
    p += written;
    n -= written;
  }
  return true;
}

class WinFolderHold : public FolderHold {
 public:
  explicit WinFolderHold(HANDLE h) : h_(h) {}
  ~WinFolderHold() override { CloseHandle(h_); }

 private:
  HANDLE h_;
};

class WinWritableFile : public WritableFile {
 public:
  explicit WinWritableFile(HANDLE h) : h_(h) {}
  // Close leaves h_ as INVALID_HANDLE_VALUE, so the destructor never closes twice.
  ~WinWritableFile() override {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }

  bool Append(std::string_view data) override {
    // ok_ stays false after one failed Append, so every later Append and Close reports it; a
    // caller may check only at Close.
    if (h_ == INVALID_HANDLE_VALUE || !WriteAll(h_, data.data(), data.size())) ok_ = false;
    return ok_;
  }

  bool Close() override {
    if (h_ == INVALID_HANDLE_VALUE) return false;
    // The handle is closed even when the flush or an earlier append failed; all of these decide
    // the result.
    bool ok = ok_ && FlushFileBuffers(h_);
    ok = CloseHandle(h_) && ok;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
  bool ok_ = true;
};

}  // namespace

bool ReplaceFileByRenames(const std::string& from, const std::string& to) {
  // E.g. "db.bin" steps aside as "db.bin.~old". Any leftover aside file is deleted first, so the
  // move aside can succeed.
  std::string aside = to + ".~old";
  DeleteFileA(aside.c_str());
  bool had_old = MoveFileA(to.c_str(), aside.c_str()) != 0;
  // If to exists but could not be moved aside, nothing is touched; if to does not exist, the move
  // below is a plain rename.
  if (!had_old && GetFileAttributesA(to.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  if (MoveFileA(from.c_str(), to.c_str())) {
    if (had_old) DeleteFileA(aside.c_str());
    return true;
  }
  if (had_old) MoveFileA(aside.c_str(), to.c_str());
  return false;
}

namespace {

// MoveFileExA is looked up at run time: the 9x family lacks it.
bool ReplaceWith(const std::string& from, const std::string& to) {
  typedef BOOL(WINAPI * MoveFileExFn)(LPCSTR, LPCSTR, DWORD);
  // Looked up once and kept in a function-local static for every later call.
  static MoveFileExFn move_ex = reinterpret_cast<MoveFileExFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "MoveFileExA")));
  if (move_ex) {
    if (move_ex(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
    // ERROR_CALL_NOT_IMPLEMENTED means the function is there but does nothing, so the renames are
    // used; any other error is a real failure.
    if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return false;
  }
  return ReplaceFileByRenames(from, to);
}

class WinEnv : public Env {
 public:
  std::string ProgramFolder() override {
    char buf[MAX_PATH + 1];
    DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
    // n equal to MAX_PATH means the name may be cut short, so nothing is returned. The trailing
    // backslash stays: "C:\Prog\app.exe" gives "C:\Prog\".
    if (n == 0 || n >= MAX_PATH) return std::string();
    std::string path(buf, n);
    size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  }

  bool ReadFileToString(const std::string& path, std::string* out) override {
    out->clear();
    // Sharing write access lets a file still open for writing by another process be read.
    HANDLE h = OpenForReading(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (h == INVALID_HANDLE_VALUE) return false;
    WinSequentialFile file(h);
    DWORD high = 0;
    DWORD size = ::GetFileSize(h, &high);
    // The size only reserves space: an unknown size or one of 1 GiB or more reserves nothing, and
    // ReadToEnd reads whatever is there.
    if (size != INVALID_FILE_SIZE && high == 0 && size < 0x40000000u) out->reserve(size);
    return ReadToEnd(&file, out);
  }

  std::unique_ptr<SequentialFile> OpenSequential(const std::string& path) override {
    // Wine lists the device nodes, named pipes and sockets of a Unix folder
    // (the drive Z: is the host's root) as plain files of size 0, but its
    // GetFileAttributesA fails on them, so they are never opened. A handle
    // that is not a disk file is still closed unread.
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
      return nullptr;
    HANDLE h = OpenForReading(path, FILE_SHARE_READ);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    if (GetFileType(h) != FILE_TYPE_DISK) {
      CloseHandle(h);
      return nullptr;
    }
    return std::make_unique<WinSequentialFile>(h);
  }

  bool WriteFileAtomically(const std::string& path, std::string_view data) override {
    // The temporary file sits in the same folder, so the final move is a
    // rename on one volume.
    std::string temp = path + ".~tmp" + std::to_string(GetCurrentProcessId());
    HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // The data is flushed before the rename, so the new content is on disk before it takes the
    // name.
    bool ok = WriteAll(h, data.data(), data.size()) && FlushFileBuffers(h);
    ok = CloseHandle(h) && ok;
    if (ok) ok = ReplaceWith(temp, path);
    // On any failure the temporary file is removed and the target is left unreplaced.
    if (!ok) DeleteFileA(temp.c_str());
    return ok;
  }

  std::unique_ptr<WritableFile> NewWritableFile(const std::string& path) override {
    // CREATE_ALWAYS empties an existing file; others may read it while it is open, but not write
    // it.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<WinWritableFile>(h);
  }

  bool RenameReplacing(const std::string& from, const std::string& to) override { return ReplaceWith(from, to); }

  bool RenameNoReplace(const std::string& from, const std::string& to) override {
    return MoveFileA(from.c_str(), to.c_str()) != 0;  // fails when to exists
  }

  std::unique_ptr<SequentialFile> OpenShared(const std::string& path) override {
    // All three share modes let others write, rename or delete the file while it is read.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<WinSequentialFile>(h);
  }

  bool RemoveFile(const std::string& path, uint32_t* error) override {
    return DeleteFileA(path.c_str()) != 0 || Failed(error);
  }

  bool GetFileSize(const std::string& path, uint64_t* size) override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return false;
    *size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
  }

  bool Stat(const std::string& path, FileStat* stat, uint32_t* error) override {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      // A name no file can have, or a drive that is not there: nothing is
      // there, as for a missing folder. Any other failure is a look that
      // could not be made.
      DWORD code = GetLastError();
      if (code == ERROR_INVALID_NAME || code == ERROR_BAD_PATHNAME || code == ERROR_INVALID_DRIVE)
        code = ERROR_PATH_NOT_FOUND;
      if (error != nullptr) *error = code;
      return false;
    }
    stat->folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    stat->read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    // Any reparse point counts as a link, not only symbolic links.
    stat->link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return true;
  }

  std::unique_ptr<FolderHold> HoldFolder(const std::string& path) override {
    // Without FILE_SHARE_DELETE no one may rename or remove the folder while
    // the handle is open.
    HANDLE h = CreateFileA(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    BY_HANDLE_FILE_INFORMATION info;
    // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileA open a folder, and a plain file opens with it
    // too, so the attribute check rejects a file.
    if (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      CloseHandle(h);
      return nullptr;
    }
    return std::make_unique<WinFolderHold>(h);
  }

  bool ListFolder(const std::string& folder, std::vector<std::string>* names) override {
    names->clear();
    std::string pattern = folder;
    if (pattern.empty() || pattern.back() != '\\') pattern += '\\';
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((pattern + "*.*").c_str(), &data);
    // False only when the search cannot start; the loop ends at the first FindNextFileA failure,
    // keeping the names found so far.
    if (find == INVALID_HANDLE_VALUE) return false;
    do {
      if (lstrcmpA(data.cFileName, ".") != 0 && lstrcmpA(data.cFileName, "..") != 0)
        names->push_back(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return true;
  }

  bool RemoveFolder(const std::string& path, uint32_t* error) override {
    return RemoveDirectoryA(path.c_str()) != 0 || Failed(error);
  }

  bool MakeWritable(const std::string& path, uint32_t* error) override {
    // FILE_ATTRIBUTE_NORMAL clears read-only and every other settable attribute at once.
    return SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL) != 0 || Failed(error);
  }

  bool FileExists(const std::string& path) override {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }
};

}  // namespace

Env* Env::Default() {
  static Env* env = new WinEnv;  // never destroyed: usable until exit
  return env;
}
