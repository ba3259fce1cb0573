// The baseline of the scan benchmark: a bare program that only walks a tree
// and computes the MD5 of every file of at most 3,000,000 bytes, with the
// same MD5 code as the scanner. Prints the file count and an XOR of digests.
//   walk_md5_baseline [--threads N] [--no-md5] FOLDER
// With --threads N above 1 the walk hands the files to N threads that read
// and hash them while it goes on (as `find | xargs -P N md5sum` does); with
// --no-md5 it only walks and counts the files it would have read.
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
std::mutex g_digest_mu;

void Digest(Md5* md5) {
  uint8_t digest[16];
  md5->Finish(digest);
  std::lock_guard<std::mutex> lock(g_digest_mu);
  for (int i = 0; i < 16; ++i) g_xor[i] ^= digest[i];
  ++g_files;
}

void HashFile(const std::string& path, char* buf);

// The files found by the walk, for the hashing threads.
struct FileQueue {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<std::string> paths;
  bool done = false;
};

bool g_hash = true;
FileQueue* g_queue = nullptr;  // null: the walk hashes each file itself

void Found(const std::string& path, char* buf) {
  if (!g_hash) {
    std::lock_guard<std::mutex> lock(g_digest_mu);
    ++g_files;
  } else if (g_queue == nullptr) {
    HashFile(path, buf);
  } else {
    {
      std::lock_guard<std::mutex> lock(g_queue->mu);
      g_queue->paths.push_back(path);
    }
    g_queue->cv.notify_one();
  }
}

void HashQueued() {
  std::unique_ptr<char[]> buf(new char[kPiece]);
  std::unique_lock<std::mutex> lock(g_queue->mu);
  for (;;) {
    g_queue->cv.wait(lock, [] { return g_queue->done || !g_queue->paths.empty(); });
    if (g_queue->paths.empty()) return;
    std::string path = std::move(g_queue->paths.front());
    g_queue->paths.pop_front();
    lock.unlock();
    HashFile(path, buf.get());
    lock.lock();
  }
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
      Found(path, buf);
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
      Found(path, buf);
    }
  }
  closedir(dir);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  int threads = 1;
  const char* folder = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      threads = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--no-md5") == 0) {
      g_hash = false;
    } else if (folder == nullptr) {
      folder = argv[i];
    } else {
      folder = nullptr;
      break;
    }
  }
  if (folder == nullptr || threads < 1) {
    std::fprintf(stderr, "usage: walk_md5_baseline [--threads N] [--no-md5] FOLDER\n");
    return 2;
  }
  std::unique_ptr<char[]> buf(new char[kPiece]);
  FileQueue queue;
  std::vector<std::thread> hashers;
  if (g_hash && threads > 1) {
    g_queue = &queue;
    for (int i = 0; i < threads; ++i) hashers.emplace_back(HashQueued);
  }
  Walk(folder, buf.get());
  if (g_queue != nullptr) {
    {
      std::lock_guard<std::mutex> lock(queue.mu);
      queue.done = true;
    }
    queue.cv.notify_all();
    for (std::thread& t : hashers) t.join();
  }
  std::printf("files: %llu xor: %s\n", static_cast<unsigned long long>(g_files),
              Md5::ToHex(g_xor).c_str());
  return 0;
}
