/*
 * Tells whether something is at a path, looking through env, and counts very short paths as
 * present without a look.
 */
#include "remedy/item_exists.h"

#include "base/env.h"

bool ItemExists(Env* env, const std::string& path) {
  if (path.empty()) return false;
  // A path of three characters or fewer, such as "C:\", counts as present.
  if (path.size() <= 3) return true;
  return env->FileExists(path);
}

bool MeansNothingThere(uint32_t error) { return error == kErrorFileNotFound || error == kErrorPathNotFound; }

ItemPresence LookForItem(Env* env, const std::string& path, uint32_t* error) {
  if (path.empty()) return ItemPresence::kAbsent;
  if (path.size() <= 3) return ItemPresence::kPresent;
  FileStat stat;
  uint32_t code = 0;
  if (env->Stat(path, &stat, &code)) return ItemPresence::kPresent;
  // Not-found codes mean absent; any other failure code is passed out as unknown.
  if (MeansNothingThere(code)) return ItemPresence::kAbsent;
  *error = code;
  return ItemPresence::kUnknown;
}
