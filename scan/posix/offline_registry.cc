/*
 * Presents a set of hive files as one registry: fixed roots are built from the hives, and each
 * opened key gets a numbered handle whose State caches its sub-key and value lists. A Key is
 * either a fixed list of entries or one or more layers (hive, node, path within that hive), and a
 * key with several layers merges the same key from different hives. Root gives the handle of a
 * named root, Open walks a backslash path from a handle and keeps a new State in open_, the Enum
 * and Query calls list a State lazily on first use, and Close drops it. SetCurrentUser rebuilds
 * the roots and forgets every open handle.
 */
#include "scan/posix/offline_registry.h"

#include <algorithm>
#include <cstdio>

#include "base/text.h"

OfflineRegistry::OfflineRegistry(HiveFile* software, HiveFile* system,
                                 std::vector<OfflineProfile> profiles, HiveFile* default_user)
    : software_(software), system_(system), profiles_(std::move(profiles)),
      default_user_(default_user) {
  // CurrentControlSet is the control set that Select's Current names.
  if (system_ != nullptr) {
    // With no Select key, no Current value, or one under four bytes, current_control_set_ stays
    // empty and no CurrentControlSet alias is listed.
    HiveOffset select = system_->Find(system_->Root(), "Select");
    std::vector<HiveValue> values;
    if (select != 0) system_->Values(select, &values);
    for (const HiveValue& v : values) {
      if (!EqualsNoCase(v.name, "Current")) continue;
      int type = 0;
      std::string data;
      if (!system_->ReadValue(v.value, &type, &data) || data.size() < 4) break;
      // Reads the first four bytes as a little-endian number: bytes 01 00 00 00 give 1.
      uint32_t current = static_cast<unsigned char>(data[0]) |
                         static_cast<uint32_t>(static_cast<unsigned char>(data[1])) << 8 |
                         static_cast<uint32_t>(static_cast<unsigned char>(data[2])) << 16 |
                         static_cast<uint32_t>(static_cast<unsigned char>(data[3])) << 24;
      char name[32];
      // Pads to three digits: 1 gives "ControlSet001", 12 gives "ControlSet012", 1234 gives
      // "ControlSet1234"; 32 bytes hold the longest 32-bit number.
      std::snprintf(name, sizeof(name), "ControlSet%03u", current);
      HiveOffset set = system_->Find(system_->Root(), name);
      if (set != 0) current_control_set_ = Layer{system_, set, name};
      break;
    }
  }
  BuildRoots();
}

OfflineRegistry::~OfflineRegistry() = default;

void OfflineRegistry::SetCurrentUser(int index, bool machine_classes) {
  // An index out of range means no current user: no HKEY_CURRENT_USER, and classes come only from
  // the machine.
  current_ = index >= 0 && index < static_cast<int>(profiles_.size()) ? index : -1;
  machine_classes_ = machine_classes;
  // Open handles hold Keys and cached lists built for the old user, so they are all dropped, and
  // root States are rebuilt fresh.
  open_.clear();
  BuildRoots();
}

void OfflineRegistry::BuildRoots() {
  roots_.clear();
  // A root's handle is its position in roots_ plus one, so the order of add_root calls fixes the
  // handles: HKEY_LOCAL_MACHINE is 1, HKEY_USERS 2.
  auto add_root = [this](const char* name, Key key) {
    auto state = std::make_unique<State>();
    state->key = std::move(key);
    roots_.emplace_back(name, std::move(state));
  };

  Key machine;
  // A fixed list is listed as given instead of being read from a hive; it may stay empty.
  machine.fixed = std::make_shared<std::vector<Entry>>();
  if (software_ != nullptr)
    machine.fixed->push_back({"SOFTWARE", Key{{{software_, software_->Root(), ""}}, nullptr, 1}});
  if (system_ != nullptr)
    machine.fixed->push_back({"SYSTEM", Key{{{system_, system_->Root(), ""}}, nullptr, 1}});
  add_root("HKEY_LOCAL_MACHINE", machine);

  Key users;
  users.fixed = std::make_shared<std::vector<Entry>>();
  if (default_user_ != nullptr)
    users.fixed->push_back({".DEFAULT", Key{{{default_user_, default_user_->Root(), ""}}, nullptr, 1}});
  for (const OfflineProfile& p : profiles_) {
    if (p.user != nullptr) users.fixed->push_back({p.sid, Key{{{p.user, p.user->Root(), ""}}, nullptr, 1}});
    if (p.classes != nullptr)
      users.fixed->push_back({p.sid + "_Classes", Key{{{p.classes, p.classes->Root(), ""}}, nullptr, 1}});
  }
  add_root("HKEY_USERS", users);

  Key classes;
  if (current_ >= 0) {
    const OfflineProfile& p = profiles_[current_];
    if (p.user != nullptr) add_root("HKEY_CURRENT_USER", Key{{{p.user, p.user->Root(), ""}}, nullptr, 0});
    // The profile's registrations: its own class hive, or (older systems)
    // the Classes key of its user hive.
    if (p.classes != nullptr) {
      // The profile's layer goes first, so in List and ListValues its keys and values win over the
      // machine's of the same name.
      classes.layers.push_back({p.classes, p.classes->Root(), ""});
    } else if (p.user != nullptr) {
      HiveOffset node = p.user->Find(p.user->Root(), "Software\\Classes");
      if (node != 0) classes.layers.push_back({p.user, node, "Software\\Classes"});
    }
  }
  if (machine_classes_ && software_ != nullptr) {
    HiveOffset node = software_->Find(software_->Root(), "Classes");
    if (node != 0) classes.layers.push_back({software_, node, "Classes"});
  }
  if (!classes.layers.empty()) add_root("HKEY_CLASSES_ROOT", classes);

  // Opens on a running NT system too, with nothing below it to walk.
  Key performance;
  performance.fixed = std::make_shared<std::vector<Entry>>();
  add_root("HKEY_PERFORMANCE_DATA", performance);
}

OfflineRegistry::State* OfflineRegistry::StateOf(RegKey key) {
  // Handles from 1 to the number of roots are roots; others are looked up among open keys, and an
  // unknown one gives null, which every caller turns into false.
  if (key >= 1 && key <= roots_.size()) return roots_[key - 1].second.get();
  auto it = open_.find(key);
  return it == open_.end() ? nullptr : it->second.get();
}

void OfflineRegistry::AddAliases(const Layer& layer, std::vector<Entry>* entries) {
  // The alias is added only when listing the SYSTEM hive's root itself.
  if (current_control_set_.hive == nullptr || layer.hive != system_ ||
      layer.node != system_->Root())
    return;
  // A link of the running system, listed after the stored keys as the
  // system lists its volatile keys.
  entries->push_back({"CurrentControlSet", Key{{current_control_set_}, nullptr, 0}});
}

void OfflineRegistry::List(State* state) {
  // Listing is done once per State and kept until the State is discarded.
  if (state->listed) return;
  state->listed = true;
  const Key& key = state->key;
  std::vector<Entry> entries;
  if (key.fixed) {
    entries = *key.fixed;
  } else {
    std::unordered_map<std::string, size_t> seen;
    std::vector<HiveChild> children;
    for (const Layer& layer : key.layers) {
      layer.hive->Children(layer.node, &children);
      std::vector<Entry> own;
      for (HiveChild& child : children) {
        // The path is relative to the layer's hive: a layer at "Classes" and child ".txt" give
        // "Classes\\.txt"; a root layer with an empty path gives ".txt".
        std::string path = layer.path.empty() ? child.name : layer.path + "\\" + child.name;
        own.push_back({std::move(child.name), Key{{{layer.hive, child.node, std::move(path)}}, nullptr, 0}});
      }
      AddAliases(layer, &own);
      for (Entry& entry : own) {
        // The first layer to list a name (any letter case) wins; a later one with one layer is
        // dropped, and with several layers its key becomes a further layer of the first, so both
        // hives' sub-keys show beneath it.
        auto [it, fresh] = seen.emplace(UpperCase(entry.name), entries.size());
        if (fresh) {
          entries.push_back(std::move(entry));
        } else if (key.layers.size() > 1) {
          // The same key in both: one merged key.
          entries[it->second].key.layers.push_back(entry.key.layers[0]);
        }
      }
    }
    // A merged key lists its sub-keys in name order, as the system does.
    if (key.layers.size() > 1) {
      // Compares upper-cased names so the order ignores letter case.
      std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return UpperCase(a.name) < UpperCase(b.name);
      });
    }
  }
  // Depth counts levels below the root; Open refuses a key whose depth passes kMaxKeyDepth.
  for (Entry& entry : entries) entry.key.depth = key.depth + 1;
  state->children = std::move(entries);
  // by_name finds a child by upper-cased name for Open.
  for (size_t i = 0; i < state->children.size(); ++i)
    state->by_name.emplace(UpperCase(state->children[i].name), i);
}

void OfflineRegistry::ListValues(State* state) {
  if (state->values_listed) return;
  state->values_listed = true;
  std::vector<HiveValue> values;
  for (const Layer& layer : state->key.layers) {
    layer.hive->Values(layer.node, &values);
    for (HiveValue& v : values) {
      // A value name already taken by an earlier layer is skipped, so the first layer's value is
      // the one read.
      if (!state->value_by_name.emplace(UpperCase(v.name), state->values.size()).second) continue;
      state->values.push_back({std::move(v.name), layer.hive, v.value});
    }
  }
}

bool OfflineRegistry::Root(const std::string& hive, RegKey* key) {
  for (size_t i = 0; i < roots_.size(); ++i) {
    if (EqualsNoCase(roots_[i].first, hive)) {
      *key = i + 1;
      return true;
    }
  }
  return false;
}

bool OfflineRegistry::Open(RegKey parent, const std::string& sub_key, RegKey* key) {
  State* state = StateOf(parent);
  if (state == nullptr) return false;
  // When sub_key yields no parts, the new handle names the parent's own key.
  Key found = state->key;
  std::unique_ptr<State> scratch;
  for (const std::string& part : SplitAtBackslashes(sub_key)) {
    List(state);
    auto it = state->by_name.find(UpperCase(part));
    if (it == state->by_name.end()) return false;
    found = state->children[it->second].key;
    if (found.depth > kMaxKeyDepth) {
      for (const Layer& layer : found.layers)
        layer.hive->MarkDamaged("keys are nested deeper than Windows allows");
      return false;
    }
    // States of the keys passed through on the way are not kept; each is replaced by the next, and
    // only the parent's cached listing is reused.
    scratch = std::make_unique<State>();
    scratch->key = found;
    state = scratch.get();
  }
  auto opened = std::make_unique<State>();
  opened->key = std::move(found);
  *key = next_++;
  open_[*key] = std::move(opened);
  return true;
}

bool OfflineRegistry::EnumKey(RegKey key, uint32_t index, std::string* name) {
  State* state = StateOf(key);
  if (state == nullptr) return false;
  List(state);
  if (index >= state->children.size()) return false;
  const std::string& child = state->children[index].name;
  // A name of kRegNameBuffer characters or more is refused rather than cut.
  if (child.size() >= kRegNameBuffer) return false;
  *name = child;
  return true;
}

bool OfflineRegistry::EnumValue(RegKey key, uint32_t index, std::string* name) {
  State* state = StateOf(key);
  if (state == nullptr) return false;
  ListValues(state);
  if (index >= state->values.size()) return false;
  const std::string& value = state->values[index].name;
  if (value.size() >= kRegNameBuffer) return false;
  *name = value;
  return true;
}

bool OfflineRegistry::QueryValue(RegKey key, const std::string& value, int* type,
                                 std::string* data) {
  State* state = StateOf(key);
  if (state == nullptr) return false;
  ListValues(state);
  auto it = state->value_by_name.find(UpperCase(value));
  if (it == state->value_by_name.end()) return false;
  const ValueRef& ref = state->values[it->second];
  // The value is read from the hive whose layer supplied it.
  return ref.hive->ReadValue(ref.value, type, data);
}

bool OfflineRegistry::QueryString(RegKey key, const std::string& value, std::string* data) {
  int type = 0;
  std::string bytes;
  if (!QueryValue(key, value, &type, &bytes) || bytes.empty()) return false;
  *data = bytes.substr(0, bytes.find('\0'));
  return true;
}

bool OfflineRegistry::HiveKeys(RegKey key, std::vector<HiveKeyRef>* keys) {
  keys->clear();
  State* state = StateOf(key);
  if (state == nullptr) return false;
  // Gives one entry per layer, so a merged class key names a node in each hive, and a fixed root
  // gives none.
  for (const Layer& layer : state->key.layers) keys->push_back({layer.hive, layer.node, layer.path});
  return true;
}

// Erasing a handle that is not open does nothing.
void OfflineRegistry::Close(RegKey key) { open_.erase(key); }
