#include "vault/quarantine_list.h"

#include <memory>

#include "base/env.h"
#include "base/text.h"
#include "vault/quarantine_file.h"

namespace {

// The header and record at the start of a quarantine file, read with
// sharing allowed; false when they cannot be read or the version is wrong.
bool ReadQuarantineRecord(Env* env, const std::string& path, QuarantineItem* item) {
  std::unique_ptr<SequentialFile> file = env->OpenShared(path);
  if (!file) return false;
  std::string head;
  std::string_view payload;
  return ReadUpTo(file.get(), kQuarantinePayloadOffset, &head) &&
         ParseQuarantineFile(head, item, &payload) == QuarantineFileStatus::kOk;
}

}  // namespace

std::vector<QuarantineListEntry> ListQuarantine(Env* env, const std::string& folder) {
  std::vector<QuarantineListEntry> entries;
  std::vector<std::string> names;
  if (!env->ListFolder(folder, &names)) return entries;
  for (const std::string& name : names) {
    if (name.size() < 4 || !EqualsNoCase(name.substr(name.size() - 4), ".dat")) continue;
    QuarantineListEntry entry;
    entry.file = folder + name;
    entry.id = name.substr(0, name.size() - 4);
    FileStat stat;
    if (!env->Stat(entry.file, &stat) || stat.folder) continue;
    if (!ReadQuarantineRecord(env, entry.file, &entry.item)) continue;
    entries.push_back(entry);
  }
  return entries;
}
