// Loading a large threat database: the load time against deciphering and
// inflating the same file alone, the peak memory of the load against the
// payload size, and FindByPath lookups per second (hits and misses mixed),
// with the cost of a hit against one random read of memory. Ratio lines
// begin with RATIO, rates with RATE.
//
//   db_load_bench                 generate, then measure in a fresh process
//   db_load_bench --generate F    write a vizuz.dat image to F
//   db_load_bench --measure F     measure the load of F
//   db_load_bench --loads F       only build from F's decoded payload, twelve
//                                 times, printing each time (for profiling)
//
// The measuring process does nothing big before the load, so its peak memory
// less its memory before the load is the load's own peak.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/env.h"
#include "db/payload_reader.h"
#include "db/payload_writer.h"
#include "db/threat_database.h"

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#endif

namespace {

constexpr uint32_t kThreats = 100000;
constexpr uint32_t kItems = 1000000;

// CPU time of the calling thread: the lookup rate is not to depend on what
// else the machine runs.
double CpuNow() {
#ifdef _WIN32
  FILETIME c, e, k, u;
  GetThreadTimes(GetCurrentThread(), &c, &e, &k, &u);
  return (((uint64_t)u.dwHighDateTime << 32 | u.dwLowDateTime) +
          ((uint64_t)k.dwHighDateTime << 32 | k.dwLowDateTime)) / 1e7;
#else
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
#endif
}

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Resident memory now and at its peak, in bytes.
void Memory(size_t* now, size_t* peak) {
  *now = *peak = 0;
#ifdef _WIN32
  typedef BOOL(WINAPI * Fn)(HANDLE, PPROCESS_MEMORY_COUNTERS, DWORD);
  static Fn fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryA("psapi.dll"), "GetProcessMemoryInfo")));
  PROCESS_MEMORY_COUNTERS pmc;
  if (fn && fn(GetCurrentProcess(), &pmc, sizeof(pmc))) {
    *now = pmc.WorkingSetSize;
    *peak = pmc.PeakWorkingSetSize;
  }
#else
  FILE* f = fopen("/proc/self/status", "r");
  if (!f) return;
  char line[256];
  while (fgets(line, sizeof(line), f)) {
    unsigned long kb;
    if (sscanf(line, "VmRSS: %lu kB", &kb) == 1) *now = kb * 1024;
    if (sscanf(line, "VmHWM: %lu kB", &kb) == 1) *peak = kb * 1024;
  }
  fclose(f);
#endif
}

// The time of one random read from memory far larger than the caches: a
// chain of dependent reads through 64 MB in random order, fastest of five.
// A lookup that hits reads its entry from such memory at least once.
double RandomReadLatency() {
  const size_t kLines = (size_t{64} << 20) / 64;
  std::vector<uint32_t> order(kLines);
  for (size_t i = 0; i < kLines; ++i) order[i] = static_cast<uint32_t>(i);
  uint64_t s = 88172645463325252ull;
  for (size_t i = kLines - 1; i > 0; --i) {  // Fisher-Yates with xorshift
    s ^= s << 13, s ^= s >> 7, s ^= s << 17;
    std::swap(order[i], order[s % (i + 1)]);
  }
  std::vector<uint32_t> next(kLines * 16);  // one link per 64-byte line
  for (size_t i = 0; i < kLines; ++i) next[order[i] * 16] = order[(i + 1) % kLines] * 16;
  double best = 1e9;
  uint32_t at = 0;
  const int kSteps = 1000000;
  for (int r = 0; r < 5; ++r) {
    double t0 = Now();
    for (int i = 0; i < kSteps; ++i) at = next[at];
    best = std::min(best, Now() - t0);
  }
  if (at == 1) printf(" ");  // keeps the chain from being optimised away
  return best / kSteps;
}

struct Rng {
  uint64_t s = 0x9E3779B97F4A7C15ull;
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<uint32_t>(s >> 16);
  }
  uint32_t Below(uint32_t n) { return Next() % n; }
  std::string Word(int min_len, int max_len) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    int n = min_len + static_cast<int>(Below(max_len - min_len + 1));
    std::string w;
    for (int i = 0; i < n; ++i) w += kChars[Below(36)];
    return w;
  }
  std::string Md5() {
    static const char kHex[] = "0123456789abcdef";
    std::string m;
    for (int i = 0; i < 32; ++i) m += kHex[Below(16)];
    return m;
  }
};

FolderMap* Folders() {
  static FolderMap map;
  map.Set("WinDir", "C:\\WINDOWS");
  map.Set("ProgramFiles", "C:\\Program Files");
  map.Set("AppData", "C:\\Documents and Settings\\user\\Application Data");
  return &map;
}

// A payload of kThreats threats and kItems items in the shares a real
// database has: files most, then registry, folders and cookies.
std::string Generate() {
  PathVariableTable vars;
  vars.Fill(Folders());
  Rng rng;
  std::string out;
  PayloadWriter w(&out);
  w.U32(kThreats);
  for (uint32_t i = 0; i < kThreats; ++i) {
    ThreatRecord t;
    t.name = "Threat." + rng.Word(4, 10);
    t.description = "Adware that shows pop-up advertisements and reports browsing habits; " +
                    rng.Word(10, 40);
    t.url = "http://www.example.com/threats/" + std::to_string(i) + ".html";
    t.level = static_cast<int32_t>(rng.Below(3));
    t.confirm = rng.Below(10) == 0;
    w.Threat(t);
  }
  const uint32_t counts[kPayloadSectionCount] = {40000, 60000, 600000, 50000, 250000};  // D C B A E
  for (int s = 0; s < kPayloadSectionCount; ++s) {
    uint32_t checksums = s == kSectionB ? 50000 : 0;
    w.U32(checksums);
    for (uint32_t i = 0; i < checksums; ++i) w.ChecksumEntry(rng.Md5(), rng.Below(kThreats));
    w.U32(counts[s]);
    for (uint32_t i = 0; i < counts[s]; ++i) {
      std::string path, checksum;
      switch (s) {
        case kSectionD:
          path = rng.Word(5, 12);
          break;
        case kSectionC:
          path = "%ProgramFiles%\\" + rng.Word(4, 10) + "\\" + rng.Word(4, 12);
          break;
        case kSectionE:
          path = (rng.Below(2) ? "SOFTWARE\\" : "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\") +
                 rng.Word(4, 10) + (rng.Below(2) ? "\\" + rng.Word(4, 10) : "");
          break;
        default:
          switch (rng.Below(10)) {
            case 0: case 1: case 2: case 3:
              path = "%WinDir%\\system32\\" + rng.Word(4, 10) + ".dll";
              break;
            case 4: case 5: case 6:
              path = "%ProgramFiles%\\" + rng.Word(4, 10) + "\\" + rng.Word(4, 10) + ".exe";
              break;
            case 7: case 8:
              path = "%AppData%\\" + rng.Word(4, 10) + "\\" + rng.Word(4, 10) + ".exe";
              break;
            default:
              path = rng.Word(4, 10) + ".exe";
          }
          if (rng.Below(10) == 0) checksum = rng.Md5();
      }
      std::string expanded = path;
      vars.Expand(&expanded);
      uint32_t hash = s == kSectionD ? Crc32(expanded) : Crc32(LastComponent(expanded));
      w.Item(hash, rng.Below(kThreats), checksum, path);
    }
  }
  return out;
}

int GenerateFile(const std::string& file) {
  double t0 = Now();
  std::string payload = Generate();
  std::string image, error;
  if (!EncodeDatabaseImage(payload, &image, &error)) {
    fprintf(stderr, "encoding failed: %s\n", error.c_str());
    return 1;
  }
  if (!Env::Default()->WriteFileAtomically(file, image)) {
    fprintf(stderr, "cannot write %s\n", file.c_str());
    return 1;
  }
  printf("generated %u threats, %u items: payload %.1f MB, file %.1f MB (%.1f s)\n", kThreats,
         kItems, payload.size() / 1e6, image.size() / 1e6, Now() - t0);
  return 0;
}

int Measure(const std::string& file) {
  std::string image;
  if (!Env::Default()->ReadFileToString(file, &image)) {
    fprintf(stderr, "cannot read %s\n", file.c_str());
    return 1;
  }
  CThreatDatabase db(Folders());

  // First, the peak memory of one load.
  // The load takes the file's bytes over, as Load does with what it read.
  std::string first = image;
  size_t before, peak_before, after, peak;
  Memory(&before, &peak_before);
  double t0 = Now();
  if (!db.LoadFileImage(std::move(first))) {
    fprintf(stderr, "load failed: %s\n", db.LastError().c_str());
    return 1;
  }
  double first_load = Now() - t0;
  Memory(&after, &peak);

  size_t index_bytes = 0;
  size_t items = 0;
  for (const CItemIndex* i : {&db.IndexA(), &db.IndexB(), &db.IndexC(), &db.IndexD(), &db.IndexE()}) {
    index_bytes += i->MemoryUsage();
    items += i->size();
  }

  std::string payload, error;
  const int kRuns = 3;
  double decode = 1e9, load = first_load;
  for (int r = 0; r < kRuns; ++r) {
    db.Clear();
    t0 = Now();
    if (!DecodeDatabaseImage(image, &payload, &error)) {
      fprintf(stderr, "decode failed: %s\n", error.c_str());
      return 1;
    }
    decode = std::min(decode, Now() - t0);
    std::string().swap(payload);
    // The load takes its own copy of the file's bytes over, as Load does with
    // what it read; making that copy is no part of the load.
    std::string copy = image;
    t0 = Now();
    db.LoadFileImage(std::move(copy));
    load = std::min(load, Now() - t0);
  }
  if (!DecodeDatabaseImage(image, &payload, &error)) return 1;
  const size_t payload_size = payload.size();
  // The part of the load after decoding: the threats and the indexes built
  // from a decoded payload, and the bare parse of it, to show where the load's
  // time beyond decoding goes.
  double build = 1e9, parse = 1e9;
  for (int r = 0; r < kRuns; ++r) {
    db.Clear();
    std::string copy = payload;
    t0 = Now();
    db.LoadPayload(std::move(copy));
    build = std::min(build, Now() - t0);
    PayloadVisitor nothing;
    t0 = Now();
    ParsePayload(payload, &nothing, &error);
    parse = std::min(parse, Now() - t0);
  }
  std::string().swap(payload);

  // Lookups on index B: a share of item paths (lower case, under another
  // folder for bare names) among names the database does not hold.
  const CItemIndex& b = db.IndexB();
  auto rate = [&](int hit_percent, double* cpu_rate, double* hit_share) {
    std::vector<std::string> candidates;
    Rng rng;
    rng.s = 12345;
    const size_t kCandidates = 200000;
    for (size_t i = 0; i < kCandidates; ++i) {
      std::string c;
      if (static_cast<int>(rng.Below(100)) < hit_percent) {
        ItemEntry e = b.EntryAt(rng.Below(static_cast<uint32_t>(b.size())));
        c = std::string(e.path);
        if (c.find(':') == std::string::npos) c = "C:\\Program Files\\Some Vendor\\" + c;
        for (char& ch : c) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
      } else {
        c = "c:\\windows\\system32\\" + rng.Word(4, 10) + ".dlx";
      }
      candidates.push_back(c);
    }
    // The fastest of several rounds: other work on the machine only ever
    // slows a round down.
    size_t hits = 0;
    const int kRounds = 15;
    double best_wall = 1e9, best_cpu = 1e9;
    for (int r = 0; r < kRounds; ++r) {
      double w0 = Now(), c0 = CpuNow();
      for (const std::string& c : candidates) {
        int found;
        const ThreatRecord* t;
        b.FindByPath(c, "", &found, &t);
        hits += found;
      }
      best_wall = std::min(best_wall, Now() - w0);
      best_cpu = std::min(best_cpu, CpuNow() - c0);
    }
    *cpu_rate = kCandidates / best_cpu;
    *hit_share = 100.0 * hits / (kRounds * kCandidates);
    return kCandidates / best_wall;
  };
  double cpu50, hits50, cpu10, hits10, cpu0, hits0, cpu100, hits100;
  double wall50 = rate(50, &cpu50, &hits50);
  double wall10 = rate(10, &cpu10, &hits10);
  double wall0 = rate(0, &cpu0, &hits0);
  double wall100 = rate(100, &cpu100, &hits100);
  const double latency = RandomReadLatency();

  printf("payload %.1f MB, file %.1f MB, %zu threats, %zu items\n", payload_size / 1e6,
         image.size() / 1e6, db.Threats().size(), items);
  printf("decipher+inflate alone %.3f s; load %.3f s (first load %.3f s)\n", decode, load,
         first_load);
  printf("of the load: from the decoded payload %.3f s, of which the bare parse %.3f s\n", build,
         parse);
  printf("peak memory of the load %.1f MB over %.1f MB before (indexes hold %.1f MB)\n",
         (peak - before) / 1e6, before / 1e6, index_bytes / 1e6);
  printf("FindByPath: a miss %.0f ns, a hit %.0f ns; one random read of memory %.0f ns\n",
         1e9 / wall0, 1e9 / wall100, latency * 1e9);
  printf("RATIO load / (decipher+inflate): %.2f (goal <= 1.3)\n", load / decode);
  printf("RATIO peak memory / payload: %.2f (goal <= 2.5)\n",
         static_cast<double>(peak - before) / payload_size);
  printf("RATE FindByPath, %.0f%% hits: %.2f million lookups/s (%.2f per CPU second; goal >= 5 natively)\n",
         hits50, wall50 / 1e6, cpu50 / 1e6);
  printf("RATE FindByPath, %.0f%% hits: %.2f million lookups/s (%.2f per CPU second)\n", hits10,
         wall10 / 1e6, cpu10 / 1e6);
  printf("RATIO FindByPath hit / random read of memory: %.2f\n", (1 / wall100) / latency);
  return 0;
}

}  // namespace

int Loads(const std::string& file) {
  std::string image, payload, error;
  if (!Env::Default()->ReadFileToString(file, &image) ||
      !DecodeDatabaseImage(image, &payload, &error)) {
    fprintf(stderr, "cannot read or decode %s %s\n", file.c_str(), error.c_str());
    return 1;
  }
  CThreatDatabase db(Folders());
  for (int r = 0; r < 12; ++r) {
    db.Clear();
    std::string copy = payload;
    double t0 = Now();
    db.LoadPayload(std::move(copy));
    printf("build %.3f\n", Now() - t0);
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--loads") == 0) return Loads(argv[2]);
  if (argc == 3 && strcmp(argv[1], "--generate") == 0) return GenerateFile(argv[2]);
  if (argc == 3 && strcmp(argv[1], "--measure") == 0) return Measure(argv[2]);
  if (argc != 1) {
    fprintf(stderr, "usage: %s [--generate FILE | --measure FILE | --loads FILE]\n", argv[0]);
    return 2;
  }
  const std::string file = "db_load_bench.dat";
  if (int rc = GenerateFile(file)) return rc;
  fflush(stdout);
  std::string command = std::string("\"") + argv[0] + "\" --measure " + file;
  int rc = std::system(command.c_str());
  Env::Default()->RemoveFile(file);
  return rc == 0 ? 0 : 1;
}
