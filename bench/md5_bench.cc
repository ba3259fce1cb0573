// MD5 text of a large file against the system's md5sum on the same file.
//   md5_bench [size_in_MiB=1024] [file=/tmp/qx_md5_bench.bin]
// The file is generated when it is missing or of another size and is left
// for the next run (delete it by hand); the page cache is warmed first, so
// both sides hash from memory. Prints the time ratio, ours / md5sum.
#if defined(_WIN32)
#include <cstdio>
int main() {
  std::puts("md5_bench compares against md5sum and runs natively only");
  return 0;
}
#else
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/stat.h>

#include "base/env.h"
#include "scan/md5.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool Generate(const std::string& path, long long bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::mt19937_64 rng(1);
  std::string block(1 << 20, 0);
  for (long long done = 0; done < bytes; done += block.size()) {
    for (size_t i = 0; i < block.size(); i += 8) {
      uint64_t v = rng();
      for (int k = 0; k < 8; ++k) block[i + k] = static_cast<char>(v >> (8 * k));
    }
    size_t n = static_cast<size_t>(std::min<long long>(block.size(), bytes - done));
    if (std::fwrite(block.data(), 1, n, f) != n) {
      std::fclose(f);
      return false;
    }
  }
  return std::fclose(f) == 0;
}

std::string RunMd5sum(const std::string& path) {
  std::string cmd = "md5sum '" + path + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return std::string();
  char buf[64] = {0};
  size_t n = std::fread(buf, 1, 32, p);
  pclose(p);
  return std::string(buf, n);
}

}  // namespace

int main(int argc, char** argv) {
  long long mib = argc > 1 ? std::atoll(argv[1]) : 1024;
  std::string path = argc > 2 ? argv[2] : "/tmp/qx_md5_bench.bin";
  long long bytes = mib * 1024 * 1024;
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || st.st_size != bytes) {
    std::printf("generating %lld MiB in %s\n", mib, path.c_str());
    if (!Generate(path, bytes)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  RunMd5sum(path);  // warms the page cache

  double ours = 1e9, theirs = 1e9;
  std::string ours_hex, theirs_hex;
  for (int round = 0; round < 3; ++round) {  // best of three each, interleaved
    auto t0 = std::chrono::steady_clock::now();
    ours_hex = Md5Text(Env::Default(), path);
    ours = std::min(ours, Seconds(t0));
    t0 = std::chrono::steady_clock::now();
    theirs_hex = RunMd5sum(path);
    theirs = std::min(theirs, Seconds(t0));
  }
  std::printf("file      %s (%lld MiB)\n", path.c_str(), mib);
  std::printf("Md5Text   %s  %.3f s  %.0f MiB/s\n", ours_hex.c_str(), ours, mib / ours);
  std::printf("md5sum    %s  %.3f s  %.0f MiB/s\n", theirs_hex.c_str(), theirs, mib / theirs);
  std::printf("ratio     %.3f (Md5Text / md5sum; goal at most 1.15)\n", ours / theirs);
  if (ours_hex != theirs_hex) {
    std::fprintf(stderr, "digests differ\n");
    return 1;
  }
  return 0;
}
#endif  // _WIN32
