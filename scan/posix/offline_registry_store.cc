/*
 * Presents the volume's registry with this run's deletions applied. Reads pass through
 * OfflineRegistry, and any hive key or value recorded as deleted in its hive's HiveState is
 * filtered out, so a deletion disappears from reads and listings at once. Deletions go through one
 * HiveEditor per hive, opened at first need. Each deletion is also recorded in changes_, by
 * current user and display path, so UnwrittenKey and UnwrittenValue can explain it after Commit.
 * The per-open-key maps paths_ and listings_ must be emptied whenever the registry drops its open
 * keys, as SetCurrentUser does.
 */
#include "scan/posix/offline_registry_store.h"

#include "base/env.h"
#include "base/text.h"
#include "scan/posix/offline_volume.h"
#include "scan/registry_name.h"

namespace {

// Joins display paths with one backslash, trimming backslashes at both ends of sub_key; an empty
// or all-backslash sub_key leaves path as it is. For example, Join("HKEY_LOCAL_MACHINE",
// "\\SOFTWARE\\X\\") gives "HKEY_LOCAL_MACHINE\\SOFTWARE\\X", and Join("", "A") gives "A".
std::string Join(const std::string& path, const std::string& sub_key) {
  if (sub_key.find_first_not_of('\\') == std::string::npos) return path;
  std::string tail = sub_key;
  while (!tail.empty() && tail.front() == '\\') tail.erase(0, 1);
  while (!tail.empty() && tail.back() == '\\') tail.pop_back();
  return path.empty() ? tail : path + "\\" + tail;
}

}  // namespace

OfflineRegistryStore::OfflineRegistryStore(OfflineVolume* volume, HiveEditRules rules)
    : volume_(volume), registry_(volume->Registry()), rules_(std::move(rules)) {}

OfflineRegistryStore::~OfflineRegistryStore() = default;

void OfflineRegistryStore::SetCurrentUser(int index, bool machine_classes) {
  // The registry forgets its open keys; so does the store.
  listings_.clear();
  paths_.clear();
  registry_->SetCurrentUser(index, machine_classes);
  // changes_ is keyed by this index, so Unwritten only finds deletions made while the same profile
  // was current.
  user_ = index;
}

// Keyed in upper case so WhyLeft finds the reason in any letter case; last_refusal_ holds only the
// latest reason, and the write entry points clear it first.
void OfflineRegistryStore::Refuse(const std::string& display, const std::string& why) {
  failures_[UpperCase(display)] = why;
  last_refusal_ = why;
}

// The host path is resolved only when the hive is first mentioned; an empty one means the volume
// no longer resolves the hive's file.
OfflineRegistryStore::HiveState* OfflineRegistryStore::StateOf(HiveFile* hive) {
  auto [it, fresh] = hives_.try_emplace(hive);
  if (fresh) it->second.host_path = volume_->HostPath(hive->DisplayName());
  return &it->second;
}

// Tried once per hive: a refusal, or a failed HiveEditor::Open that leaves its reason in refusal,
// keeps the editor null for the rest of the run. After Commit, any hive not tried before is
// refused.
HiveEditor* OfflineRegistryStore::EditorOf(HiveFile* hive) {
  HiveState* state = StateOf(hive);
  if (!state->tried) {
    state->tried = true;
    if (committed_) {
      state->refusal = hive->DisplayName() + " was written already: it is not changed again";
    } else if (state->host_path.empty()) {
      state->refusal = hive->DisplayName() + " is no longer there: it is not changed";
    } else {
      state->editor = HiveEditor::Open(state->host_path, hive->DisplayName(), rules_, &state->refusal);
    }
  }
  return state->editor.get();
}

// While nothing is deleted, EnumKey and EnumValue pass straight through without building listings.
bool OfflineRegistryStore::AnyDeleted() const {
  for (const auto& entry : hives_)
    if (!entry.second.deleted_keys.empty() || !entry.second.deleted_values.empty()) return true;
  return false;
}

// Checks the path, then each ancestor. For example, with "SOFTWARE\\A" deleted, "SOFTWARE\\A\\B"
// is tested first as itself and then as "SOFTWARE\\A", which matches.
bool OfflineRegistryStore::KeyDeleted(HiveFile* hive, const std::string& path) {
  auto it = hives_.find(hive);
  if (it == hives_.end() || it->second.deleted_keys.empty()) return false;
  // The key, or a key above it.
  std::string upper = UpperCase(path);
  for (;;) {
    if (it->second.deleted_keys.count(upper) != 0) return true;
    size_t slash = upper.rfind('\\');
    if (slash == std::string::npos) return false;
    upper.resize(slash);
  }
}

// Exact key and name only; a value under a deleted key is hidden instead when LiveKeys drops its
// layer.
bool OfflineRegistryStore::ValueDeleted(HiveFile* hive, const std::string& path, const std::string& name) {
  auto it = hives_.find(hive);
  if (it == hives_.end()) return false;
  return it->second.deleted_values.count({UpperCase(path), UpperCase(name)}) != 0;
}

// Keeps HiveKeys' order, so the first live layer still takes precedence.
std::vector<HiveKeyRef> OfflineRegistryStore::LiveKeys(RegKey key) {
  std::vector<HiveKeyRef> layers;
  registry_->HiveKeys(key, &layers);
  std::vector<HiveKeyRef> live;
  for (HiveKeyRef& layer : layers)
    if (!KeyDeleted(layer.hive, layer.path)) live.push_back(std::move(layer));
  return live;
}

// The index per hive key is built once and never changed; deletions are checked at each lookup
// instead. Of names differing only in case, emplace keeps the first.
bool OfflineRegistryStore::LiveValue(const HiveKeyRef& layer, const std::string& name, HiveOffset* value) {
  // Each key's values are listed once, so reading all of a large key's
  // values stays linear.
  auto [it, fresh] = value_index_.try_emplace({layer.hive, layer.node});
  if (fresh) {
    std::vector<HiveValue> values;
    layer.hive->Values(layer.node, &values);
    for (const HiveValue& v : values) it->second.emplace(UpperCase(v.name), v.value);
  }
  auto found = it->second.find(UpperCase(name));
  if (found == it->second.end() || ValueDeleted(layer.hive, layer.path, name)) return false;
  *value = found->second;
  return true;
}

// The display path of a root is the hive name as given, upper-cased.
bool OfflineRegistryStore::Root(const std::string& hive, RegKey* key) {
  if (!registry_->Root(hive, key)) return false;
  paths_[*key] = UpperCase(hive);
  return true;
}

// The parent's path is looked up before the registry opens the child. A parent unknown here makes
// the child's path sub_key alone.
bool OfflineRegistryStore::Open(RegKey parent, const std::string& sub_key, RegKey* key) {
  auto parent_path = paths_.find(parent);
  if (!registry_->Open(parent, sub_key, key)) return false;
  std::vector<HiveKeyRef> layers;
  registry_->HiveKeys(*key, &layers);
  // A key of our own (a hive's root list) has no layers and is never deleted.
  if (!layers.empty() && LiveKeys(*key).empty()) {
    registry_->Close(*key);
    return false;
  }
  paths_[*key] = Join(parent_path != paths_.end() ? parent_path->second : std::string(), sub_key);
  return true;
}

void OfflineRegistryStore::Forget(RegKey key) {
  listings_.erase(key);
  paths_.erase(key);
}

void OfflineRegistryStore::Close(RegKey key) {
  Forget(key);
  registry_->Close(key);
}

OfflineRegistryStore::Listing* OfflineRegistryStore::ListingOf(RegKey key) { return &listings_[key]; }

// With deletions, each child is probed through this store's Open, which fails for deleted keys.
// Indexes then count only the remaining children, and the list stays fixed until a deletion or
// Commit drops it.
bool OfflineRegistryStore::EnumKey(RegKey key, uint32_t index, std::string* name) {
  if (!AnyDeleted()) return registry_->EnumKey(key, index, name);
  // The sub-keys still there, listed once for the open key.
  Listing* listing = ListingOf(key);
  if (!listing->keys_listed) {
    listing->keys_listed = true;
    std::string child;
    for (uint32_t i = 0; registry_->EnumKey(key, i, &child); ++i) {
      RegKey opened = 0;
      if (!Open(key, child, &opened)) continue;
      Close(opened);
      listing->keys.push_back(child);
    }
  }
  if (index >= listing->keys.size()) return false;
  *name = listing->keys[index];
  return true;
}

// A value is kept when QueryValue still finds it in some live layer.
bool OfflineRegistryStore::EnumValue(RegKey key, uint32_t index, std::string* name) {
  if (!AnyDeleted()) return registry_->EnumValue(key, index, name);
  Listing* listing = ListingOf(key);
  if (!listing->values_listed) {
    listing->values_listed = true;
    std::string value;
    for (uint32_t i = 0; registry_->EnumValue(key, i, &value); ++i) {
      uint32_t type = 0;
      std::string data;
      if (QueryValue(key, value, &type, &data) == 0) listing->values.push_back(value);
    }
  }
  if (index >= listing->values.size()) return false;
  *name = listing->values[index];
  return true;
}

// A read failure in the first holding layer gives kErrorAccessDenied without trying the layers
// below it.
uint32_t OfflineRegistryStore::QueryValue(RegKey key, const std::string& name, uint32_t* type,
                                          std::string* data) {
  // The first key that still holds the value gives it, as a merged class
  // key gives the profile's before the machine's.
  for (const HiveKeyRef& layer : LiveKeys(key)) {
    HiveOffset value = 0;
    if (!LiveValue(layer, name, &value)) continue;
    int read_type = 0;
    if (!layer.hive->ReadValue(value, &read_type, data)) return kErrorAccessDenied;
    *type = static_cast<uint32_t>(read_type);
    return 0;
  }
  return kErrorFileNotFound;
}

// Empty data counts as missing. Data is cut at the first NUL, so "abc\0\0" gives "abc"; the type
// is not checked.
bool OfflineRegistryStore::QueryString(RegKey key, const std::string& value, std::string* data) {
  uint32_t type = 0;
  std::string bytes;
  if (QueryValue(key, value, &type, &bytes) != 0 || bytes.empty()) return false;
  *data = bytes.substr(0, bytes.find('\0'));
  return true;
}

// Counts by enumerating, so with deletions this builds the key's listings. It always returns 0.
uint32_t OfflineRegistryStore::QueryCounts(RegKey key, uint32_t* sub_keys, uint32_t* values) {
  std::string name;
  uint32_t n = 0;
  while (EnumKey(key, n, &name)) ++n;
  *sub_keys = n;
  n = 0;
  while (EnumValue(key, n, &name)) ++n;
  *values = n;
  return 0;
}

// Every hive the key shows must be editable, including layers already deleted; a key of our own
// has no layers and passes. On refusal the key is closed again.
uint32_t OfflineRegistryStore::OpenWritable(RegKey parent, const std::string& sub_key, RegKey* key) {
  last_refusal_.clear();
  if (!Open(parent, sub_key, key)) return kErrorFileNotFound;
  std::vector<HiveKeyRef> layers;
  registry_->HiveKeys(*key, &layers);
  if (AllWritable(layers, paths_[*key])) return 0;
  Close(*key);
  return kErrorAccessDenied;
}

uint32_t OfflineRegistryStore::Create(RegKey, const std::string&, RegKey*) { return kErrorAccessDenied; }

uint32_t OfflineRegistryStore::SetValue(RegKey, const std::string&, uint32_t, std::string_view) {
  return kErrorAccessDenied;
}

// Stops at the first hive that cannot be edited and files that hive's reason under display.
// Calling EditorOf here opens each editor before any edit is made.
bool OfflineRegistryStore::AllWritable(const std::vector<HiveKeyRef>& layers, const std::string& display) {
  // Every hive first: a merged key is deleted from all of them or none.
  for (const HiveKeyRef& layer : layers) {
    if (EditorOf(layer.hive) != nullptr) continue;
    Refuse(display, StateOf(layer.hive)->refusal);
    return false;
  }
  return true;
}

// Only the layers that still hold the value are edited, and only after every one has been found
// editable.
uint32_t OfflineRegistryStore::DeleteValue(RegKey key, const std::string& name) {
  last_refusal_.clear();
  const std::string display = paths_[key] + "\\" + name;
  // Gone from the merged view means gone from every hive key that holds it.
  std::vector<HiveKeyRef> holders;
  for (HiveKeyRef& layer : LiveKeys(key)) {
    HiveOffset value = 0;
    if (LiveValue(layer, name, &value)) holders.push_back(std::move(layer));
  }
  if (holders.empty()) return kErrorFileNotFound;
  if (!AllWritable(holders, display)) return kErrorAccessDenied;
  bool deleted = false;
  for (const HiveKeyRef& layer : holders) {
    std::string error;
    HiveEditor::Outcome outcome = EditorOf(layer.hive)->DeleteValue(layer.path, name, &error);
    // A refusal returns at once; deletions already made in earlier layers stay recorded.
    if (outcome == HiveEditor::kRefused) {
      Refuse(display, error);
      return kErrorAccessDenied;
    }
    // Recorded whatever the outcome other than refusal, so the value is hidden from reads even
    // when the editor reports it was not there. The result is 0 only if some editor reported
    // kDone.
    StateOf(layer.hive)->deleted_values.insert({UpperCase(layer.path), UpperCase(name)});
    changes_[{user_, UpperCase(display)}].insert(layer.hive);
    deleted = deleted || outcome == HiveEditor::kDone;
  }
  listings_.erase(key);
  return deleted ? 0 : kErrorFileNotFound;
}

// The key is opened only to learn its live layers and display path, then closed before any edit.
uint32_t OfflineRegistryStore::DeleteTree(RegKey parent, const std::string& sub_key) {
  last_refusal_.clear();
  RegKey key = 0;
  if (!Open(parent, sub_key, &key)) return kErrorFileNotFound;
  const std::string display = paths_[key];
  std::vector<HiveKeyRef> layers = LiveKeys(key);
  Close(key);
  if (!AllWritable(layers, display)) return kErrorAccessDenied;
  uint32_t result = kErrorFileNotFound;
  for (const HiveKeyRef& layer : layers) {
    std::string error;
    HiveEditor::Outcome outcome = EditorOf(layer.hive)->DeleteKey(layer.path, &error);
    if (outcome == HiveEditor::kRefused) {
      Refuse(display, error);
      return kErrorAccessDenied;
    }
    // Deleting the layer's path hides every key below it too, through KeyDeleted.
    StateOf(layer.hive)->deleted_keys.insert(UpperCase(layer.path));
    changes_[{user_, UpperCase(display)}].insert(layer.hive);
    if (outcome == HiveEditor::kDone) result = 0;
  }
  // Every open key's listing is dropped, since any open ancestor may have listed the deleted key.
  listings_.clear();
  return result;
}

// committed_ is set first, so EditorOf refuses hives not yet tried.
void OfflineRegistryStore::Commit(std::vector<std::string>* problems) {
  committed_ = true;
  for (auto& [hive, state] : hives_) {
    if (state.editor == nullptr) continue;
    std::string error;
    if (!state.editor->Commit(&error)) {
      problems->push_back(error);
      // What was deleted in memory is still in the file.
      state.deleted_keys.clear();
      state.deleted_values.clear();
      state.refusal = error;
    }
  }
  listings_.clear();
}

// The key is found through the registry itself, not this store, so its layers are seen even after
// their deletion. A hive's refusal is preferred to the item's own failure. A display that
// SplitHive cannot split is taken as a hive name.
std::string OfflineRegistryStore::WhyLeft(const std::string& display, const std::string& value) {
  const std::string item = value.empty() ? display : display + "\\" + value;
  std::string hive_name, sub_key;
  if (!SplitHive(display, &hive_name, &sub_key)) hive_name = display;
  RegKey root = 0, key = 0;
  if (registry_->Root(hive_name, &root) && registry_->Open(root, sub_key, &key)) {
    std::vector<HiveKeyRef> layers;
    registry_->HiveKeys(key, &layers);
    registry_->Close(key);
    // A hive that may not be changed, or whose writing failed, says most.
    for (const HiveKeyRef& layer : layers) {
      auto it = hives_.find(layer.hive);
      if (it != hives_.end() && !it->second.refusal.empty()) return it->second.refusal;
    }
  }
  auto it = failures_.find(UpperCase(item));
  if (it != failures_.end()) return it->second;
  return std::string();
}

// Normalized with the same Join trimming that Open used to build the path the deletion recorded,
// then upper-cased to match changes_.
std::string OfflineRegistryStore::UnwrittenKey(const std::string& display) {
  // The key's path as its deletion named it: the hive as given, then the
  // key path without separators at its ends.
  std::string hive_name, sub_key;
  if (!SplitHive(display, &hive_name, &sub_key)) hive_name = display;
  return Unwritten(UpperCase(Join(hive_name, sub_key)));
}

std::string OfflineRegistryStore::UnwrittenValue(const std::string& key, const std::string& name) {
  std::string hive_name, sub_key;
  if (!SplitHive(key, &hive_name, &sub_key)) hive_name = key;
  return Unwritten(UpperCase(Join(hive_name, sub_key) + "\\" + name));
}

// Before Commit, any recorded change reports its first hive as not written. After Commit, only a
// hive with a refusal, such as a failed write, is reported.
std::string OfflineRegistryStore::Unwritten(const std::string& item) {
  const auto it = changes_.find({user_, item});
  if (it == changes_.end()) return std::string();
  for (HiveFile* hive : it->second) {
    if (!committed_) return hive->DisplayName() + " was not written";
    const HiveState& state = hives_[hive];
    if (!state.refusal.empty()) return state.refusal;
  }
  return std::string();
}

// Only hives whose editor never opened are listed; a hive whose Commit failed keeps its editor and
// appears in Commit's problems instead.
std::vector<std::string> OfflineRegistryStore::Refusals() const {
  std::vector<std::string> lines;
  for (const auto& entry : hives_)
    if (entry.second.tried && entry.second.editor == nullptr && !entry.second.refusal.empty())
      lines.push_back(entry.second.refusal);
  return lines;
}

// Lists the copy path of each opened editor that reports one.
std::vector<std::string> OfflineRegistryStore::Copies() const {
  std::vector<std::string> copies;
  for (const auto& entry : hives_)
    if (entry.second.editor != nullptr && !entry.second.editor->CopyPath().empty())
      copies.push_back(entry.second.editor->CopyPath());
  return copies;
}
