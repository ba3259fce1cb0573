#include "update/installed_version.h"

#include <algorithm>

#include "base/env.h"
#include "update/version_number.h"

uint32_t ShippedDatabaseVersion() {
  // Generated from the build's setting (QX_DATABASE_VERSION).
  return
#include "update/shipped_database_version.inc"
      ;
}

uint32_t InstalledVersion(Env* env, const std::string& folder, uint32_t shipped) {
  // Compared unsigned, as versions always are: a damaged dbinfo.dat that
  // reads as negative counts as very large and blocks updates, not opens them.
  return std::max(shipped, ReadInstalledVersion(env, folder));
}

uint32_t ReadInstalledVersion(Env* env, const std::string& folder) {
  std::unique_ptr<SequentialFile> file = env->OpenSequential(folder + kDbInfoFileName);
  if (!file) return 0;
  // Only the first 10 bytes count, whatever follows them.
  char buf[10];
  size_t have = 0;
  while (have < sizeof buf) {
    size_t got = 0;
    if (!file->Read(sizeof buf - have, buf + have, &got)) return 0;
    if (got == 0) break;
    have += got;
  }
  return ParseVersionNumber(std::string_view(buf, have));
}

bool WriteInstalledVersion(Env* env, const std::string& folder, uint32_t version) {
  return env->WriteFileAtomically(folder + kDbInfoFileName, FormatVersionNumber(version));
}
