// Loading a database whose item paths are made to be expensive (a path of
// nothing but variables, near-misses of the largest variable group, a few
// huge paths or many mid-sized ones) against loading a sound database of the
// same payload size, in the same run. Ratio lines begin with RATIO.
//
//   db_worst_path_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "db/item_index.h"
#include "db/payload_writer.h"
#include "db/threat_database.h"

namespace {

// The payload size of every database of the run.
constexpr size_t kPayloadBytes = size_t{8} << 20;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Long folders make every expansion as large as it can be.
FolderMap* Folders() {
  static FolderMap map;
  std::string deep = "C:\\";
  while (deep.size() < 240) deep += "Very Long Folder Name\\";
  map.Set("WinDir", deep + "WINDOWS");
  map.Set("SysDir", deep + "WINDOWS\\system32");
  map.Set("ProgramFiles", "C:\\Program Files");
  map.Set("CommonFilesDir", "C:\\Program Files\\Common Files");
  map.Set("AppData", "C:\\Documents and Settings\\user\\Application Data");
  return &map;
}

struct Rng {
  uint64_t s = 0x9E3779B97F4A7C15ull;
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<uint32_t>(s >> 16);
  }
  std::string Word(int min_len, int max_len) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    int n = min_len + static_cast<int>(Next() % (max_len - min_len + 1));
    std::string w;
    for (int i = 0; i < n; ++i) w += kChars[Next() % 36];
    return w;
  }
};

// One threat, then section B with the items that path_of gives, until the
// payload reaches kPayloadBytes; the other sections empty.
template <typename PathOf>
std::string Build(PathOf path_of) {
  std::string out;
  PayloadWriter w(&out);
  w.U32(1);
  ThreatRecord t;
  t.name = "Threat.Bench";
  w.Threat(t);
  for (int s = 0; s < kPayloadSectionCount; ++s) {
    w.U32(0);  // checksum entries
    if (s != kSectionB) {
      w.U32(0);
      continue;
    }
    std::vector<std::string> paths;
    size_t bytes = out.size() + 4 + 4 * 5;
    for (uint32_t i = 0; bytes < kPayloadBytes; ++i) {
      std::string p = path_of(i, kPayloadBytes - bytes);
      bytes += 16 + p.size();
      paths.push_back(std::move(p));
    }
    w.U32(static_cast<uint32_t>(paths.size()));
    for (const std::string& p : paths) w.Item(Crc32(LastComponent(p)), 0, "", p);
  }
  return out;
}

std::string Repeat(const std::string& piece, size_t bytes) {
  std::string s;
  s.reserve(bytes + piece.size());
  while (s.size() + piece.size() <= bytes) s += piece;
  return s.empty() ? piece : s;
}

// Fastest of a few loads of the payload, in seconds.
double LoadTime(const std::string& payload, size_t* items) {
  CThreatDatabase db(Folders());
  double best = 1e9;
  for (int r = 0; r < 3; ++r) {
    db.Clear();
    std::string copy = payload;
    double t0 = Now();
    if (db.LoadPayload(std::move(copy)) != 1) {
      fprintf(stderr, "load failed: %s\n", db.LastError().c_str());
      return -1;
    }
    best = std::min(best, Now() - t0);
  }
  *items = db.IndexB().size();
  return best;
}

}  // namespace

int main() {
  Rng rng;
  struct Case {
    const char* name;
    std::string payload;
  } cases[] = {
      {"sound (file paths under variables)",
       Build([&](uint32_t i, size_t) {
         switch (i % 4) {
           case 0: return "%WinDir%\\system32\\" + rng.Word(4, 10) + ".dll";
           case 1: return "%ProgramFiles%\\" + rng.Word(4, 10) + "\\" + rng.Word(4, 10) + ".exe";
           case 2: return "%AppData%\\" + rng.Word(4, 10) + "\\" + rng.Word(4, 10) + ".exe";
           default: return rng.Word(4, 10) + ".exe";
         }
       })},
      {"one path of nothing but %WinDir%",
       Build([](uint32_t, size_t left) { return Repeat("%WinDir%", left - 16); })},
      {"7 KB paths of %SysDir%", Build([](uint32_t, size_t) { return Repeat("%SysDir%", 7000); })},
      {"7 KB paths of near-misses of group C",
       Build([](uint32_t, size_t) { return Repeat("%Common ", 7000) + "%CommonFiles%"; })},
      {"one path of %C", Build([](uint32_t, size_t left) { return Repeat("%C", left - 16); })},
      {"200-byte paths of %WinDir%", Build([](uint32_t, size_t) { return Repeat("%WinDir%", 200); })},
  };
  size_t items = 0;
  const double sound = LoadTime(cases[0].payload, &items);
  if (sound < 0) return 1;
  printf("payload %.1f MB each; sound: %zu items, load %.3f s\n", kPayloadBytes / 1e6, items, sound);
  double worst = 0;
  for (size_t c = 1; c < sizeof cases / sizeof cases[0]; ++c) {
    const double t = LoadTime(cases[c].payload, &items);
    if (t < 0) return 1;
    printf("%s: %zu items, load %.3f s\n", cases[c].name, items, t);
    printf("RATIO load %s / sound: %.2f\n", cases[c].name, t / sound);
    worst = std::max(worst, t / sound);
  }
  printf("RATIO worst-path load / sound load of the same size: %.2f (goal <= 4)\n", worst);
  return 0;
}
