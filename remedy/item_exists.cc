#include "remedy/item_exists.h"

#include "base/env.h"

bool ItemExists(Env* env, const std::string& path) {
  if (path.empty()) return false;
  if (path.size() <= 3) return true;
  return env->FileExists(path);
}
