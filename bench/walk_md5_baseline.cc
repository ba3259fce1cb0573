// The baseline of the scan benchmark: a bare program that only walks a tree
// and computes the MD5 of every file of at most 3,000,000 bytes, with the
// same MD5 code as the scanner. Prints the file count and an XOR of digests.
//   walk_md5_baseline FOLDER
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "scan/md5.h"

namespace {

constexpr uint64_t kLimit = 3000000;
constexpr size_t kPiece = 256 * 1024;

uint64_t g_files = 0;
uint8_t g_xor[16] = {};

void Digest(Md5* md5) {
  uint8_t digest[16];
  md5->Finish(digest);
  for (int i = 0; i < 16; ++i) g_xor[i] ^= digest[i];
  ++g_files;
}

#ifdef _WIN32
void HashFile(const std::string& path, char* buf) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  Md5 md5;
  DWORD got = 0;
  while (ReadFile(file, buf, kPiece, &got, nullptr) && got > 0) md5.Update(buf, got);
  CloseHandle(file);
  Digest(&md5);
}

void Walk(const std::string& folder, char* buf) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*.*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    std::string path = folder + "\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      Walk(path, buf);
    } else if ((static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow) <= kLimit) {
      HashFile(path, buf);
    }
  } while (FindNextFileA(find, &data));
  FindClose(find);
}
#else
void HashFile(const std::string& path, char* buf) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  Md5 md5;
  ssize_t got;
  while ((got = read(fd, buf, kPiece)) > 0) md5.Update(buf, static_cast<size_t>(got));
  close(fd);
  Digest(&md5);
}

void Walk(const std::string& folder, char* buf) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (struct dirent* d = readdir(dir)) {
    std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    std::string path = folder + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      Walk(path, buf);
    } else if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= kLimit) {
      HashFile(path, buf);
    }
  }
  closedir(dir);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: walk_md5_baseline FOLDER\n");
    return 2;
  }
  std::unique_ptr<char[]> buf(new char[kPiece]);
  Walk(argv[1], buf.get());
  std::printf("files: %llu xor: %s\n", static_cast<unsigned long long>(g_files),
              Md5::ToHex(g_xor).c_str());
  return 0;
}
