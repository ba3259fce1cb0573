/*
 * Keeps a registry as a tree of Nodes owned through unique_ptr, one root per hive, and serves it
 * two ways: by display path through Find, for setting up and inspecting a tree, and by RegKey
 * handles through NodeOf, for the RegistryStore calls. A hive's key is its index plus one. Every
 * other key is a handle numbered from next_ and mapped in open_ to a raw Node pointer. That
 * pointer stays valid only while the node lives, which is why DeleteTree drops handles before it
 * frees nodes. Protection is a flag on one node that IsProtected finds from any node below it, and
 * only the handle-based write methods consult it.
 */
#include "scan/memory_registry.h"

#include <algorithm>

#include "base/env.h"
#include "base/text.h"
#include "scan/registry_name.h"

// One root per name in kHiveNames, in that order, so that the i-th name's RegKey is i + 1, as Root
// and NodeOf both compute it.
MemoryRegistry::MemoryRegistry() {
  for (const char* hive : kHiveNames) {
    hives_.push_back(std::make_unique<Node>());
    hives_.back()->name = hive;
  }
}

MemoryRegistry::~MemoryRegistry() = default;

// Keys 1 to the hive count are roots; any other key must be a handle still in open_. A closed or
// unknown key gives null, which every handle method turns into false or kErrorFileNotFound.
MemoryRegistry::Node* MemoryRegistry::NodeOf(RegKey key) const {
  if (key >= 1 && key <= hives_.size()) return hives_[key - 1].get();
  auto it = open_.find(key);
  return it == open_.end() ? nullptr : it->second;
}

// Linear search that returns the first name EqualsNoCase accepts. Find and Create call it before
// each AddChild, so those paths never add a second child under a name already matched.
MemoryRegistry::Node* MemoryRegistry::Child(Node* node, const std::string& name) {
  for (auto& child : node->children) {
    if (EqualsNoCase(child->name, name)) return child.get();
  }
  return nullptr;
}

MemoryRegistry::Node* MemoryRegistry::AddChild(Node* node, const std::string& name) {
  node->children.push_back(std::make_unique<Node>());
  Node* child = node->children.back().get();
  child->name = name;
  child->parent = node;
  return child;
}

// Walks up to the hive, so protecting a key covers its whole subtree as well as the key itself.
bool MemoryRegistry::IsProtected(const Node* node) {
  for (; node != nullptr; node = node->parent)
    if (node->is_protected) return true;
  return false;
}

// The first part must name a hive, found through Root. For "HKEY_CURRENT_USER\A\B" with create
// set, missing A and B are added in turn. Find never checks protection, so the path-based AddKey
// and SetValue write even below a protected key.
MemoryRegistry::Node* MemoryRegistry::Find(const std::string& path, bool create) {
  std::vector<std::string> parts = SplitAtBackslashes(path);
  if (parts.empty()) return nullptr;
  RegKey root = 0;
  if (!Root(parts[0], &root)) return nullptr;
  Node* node = NodeOf(root);
  for (size_t i = 1; i < parts.size(); ++i) {
    Node* child = Child(node, parts[i]);
    if (child == nullptr) {
      if (!create) return nullptr;
      child = AddChild(node, parts[i]);
    }
    node = child;
  }
  return node;
}

// Each call hands out a fresh key, even for a node already open, so each key must be closed on its
// own and each one counts in OpenKeys.
RegKey MemoryRegistry::Hand(Node* node) {
  RegKey key = next_++;
  open_[key] = node;
  return key;
}

bool MemoryRegistry::AddKey(const std::string& path) { return Find(path, true) != nullptr; }

// A value whose name already matches keeps its place in the enumeration order and only gets the
// new type and data; otherwise the value is appended.
bool MemoryRegistry::SetValue(const std::string& key_path, const std::string& name, const std::string& data,
                              uint32_t type) {
  Node* node = Find(key_path, true);
  if (node == nullptr) return false;
  for (Value& value : node->values) {
    if (EqualsNoCase(value.name, name)) {
      value.type = type;
      value.data = data;
      return true;
    }
  }
  node->values.push_back(Value{name, type, data});
  return true;
}

bool MemoryRegistry::HasKey(const std::string& path) { return Find(path, false) != nullptr; }

bool MemoryRegistry::GetValue(const std::string& key_path, const std::string& name, uint32_t* type,
                              std::string* data) {
  Node* node = Find(key_path, false);
  if (node == nullptr) return false;
  for (const Value& value : node->values) {
    if (EqualsNoCase(value.name, name)) {
      *type = value.type;
      *data = value.data;
      return true;
    }
  }
  return false;
}

// Pre-order, in insertion order: the key's line, then one line per value with its type in decimal
// and its data, then each child under the path extended by a backslash and the child's name.
void MemoryRegistry::DumpInto(Node* node, const std::string& path, std::string* out) {
  *out += path + "\n";
  for (const Value& value : node->values)
    *out += path + "\\=" + value.name + " " + std::to_string(value.type) + " " + value.data + "\n";
  for (auto& child : node->children) DumpInto(child.get(), path + "\\" + child->name, out);
}

std::string MemoryRegistry::Dump(const std::string& path) {
  std::string out;
  if (Node* node = Find(path, false)) DumpInto(node, path, &out);
  return out;
}

// Only sets the flag; OpenWritable, Create, SetValue, DeleteValue and DeleteTree refuse through
// IsProtected, while reads and Open are unaffected.
bool MemoryRegistry::Protect(const std::string& path) {
  Node* node = Find(path, false);
  if (node == nullptr) return false;
  node->is_protected = true;
  return true;
}

bool MemoryRegistry::Root(const std::string& hive, RegKey* key) {
  for (size_t i = 0; i < hives_.size(); ++i) {
    if (EqualsNoCase(hives_[i]->name, hive)) {
      *key = i + 1;
      return true;
    }
  }
  return false;
}

// Read-only opening, so protection is not checked; a missing part at any depth fails the whole
// call.
bool MemoryRegistry::Open(RegKey parent, const std::string& sub_key, RegKey* key) {
  Node* node = NodeOf(parent);
  if (node == nullptr) return false;
  for (const std::string& part : SplitAtBackslashes(sub_key)) {
    node = Child(node, part);
    if (node == nullptr) return false;
  }
  *key = Hand(node);
  return true;
}

// False both past the last child and for a name of kRegNameBuffer characters or more.
bool MemoryRegistry::EnumKey(RegKey key, uint32_t index, std::string* name) {
  Node* node = NodeOf(key);
  if (node == nullptr || index >= node->children.size()) return false;
  const std::string& child = node->children[index]->name;
  if (child.size() >= kRegNameBuffer) return false;  // does not fit the buffer
  *name = child;
  return true;
}

bool MemoryRegistry::EnumValue(RegKey key, uint32_t index, std::string* name) {
  Node* node = NodeOf(key);
  if (node == nullptr || index >= node->values.size()) return false;
  const std::string& value = node->values[index].name;
  if (value.size() >= kRegNameBuffer) return false;
  *name = value;
  return true;
}

// Empty data counts as no string. Otherwise the text stops at the first NUL, so "ab\0cd" gives
// "ab" and a trailing terminator is dropped.
bool MemoryRegistry::QueryString(RegKey key, const std::string& value, std::string* data) {
  Node* node = NodeOf(key);
  if (node == nullptr) return false;
  for (const Value& v : node->values) {
    if (EqualsNoCase(v.name, value)) {
      if (v.data.empty()) return false;
      *data = v.data.substr(0, v.data.find('\0'));
      return true;
    }
  }
  return false;
}

// Hive keys are never in open_, so closing one, or an unknown key, changes nothing.
void MemoryRegistry::Close(RegKey key) { open_.erase(key); }

// An existing key is refused only when it or one of its ancestors is protected. A missing part
// reports kErrorFileNotFound before protection is looked at.
uint32_t MemoryRegistry::OpenWritable(RegKey parent, const std::string& sub_key, RegKey* key) {
  Node* node = NodeOf(parent);
  if (node == nullptr) return kErrorFileNotFound;
  for (const std::string& part : SplitAtBackslashes(sub_key)) {
    node = Child(node, part);
    if (node == nullptr) return kErrorFileNotFound;
  }
  if (IsProtected(node)) return kErrorAccessDenied;
  *key = Hand(node);
  return 0;
}

// New nodes are added only under unprotected nodes, so they are unprotected too. A refusal
// therefore comes only on reaching an existing protected key, before anything has been created for
// this call.
uint32_t MemoryRegistry::Create(RegKey parent, const std::string& sub_key, RegKey* key) {
  Node* node = NodeOf(parent);
  if (node == nullptr) return kErrorFileNotFound;
  for (const std::string& part : SplitAtBackslashes(sub_key)) {
    Node* child = Child(node, part);
    if (child == nullptr) {
      if (IsProtected(node)) return kErrorAccessDenied;
      child = AddChild(node, part);
    }
    node = child;
  }
  if (IsProtected(node)) return kErrorAccessDenied;
  *key = Hand(node);
  return 0;
}

uint32_t MemoryRegistry::QueryCounts(RegKey key, uint32_t* sub_keys, uint32_t* values) {
  Node* node = NodeOf(key);
  if (node == nullptr) return kErrorFileNotFound;
  *sub_keys = static_cast<uint32_t>(node->children.size());
  *values = static_cast<uint32_t>(node->values.size());
  return 0;
}

uint32_t MemoryRegistry::QueryValue(RegKey key, const std::string& name, uint32_t* type, std::string* data) {
  Node* node = NodeOf(key);
  if (node == nullptr) return kErrorFileNotFound;
  for (const Value& v : node->values) {
    if (EqualsNoCase(v.name, name)) {
      *type = v.type;
      *data = v.data;
      return 0;
    }
  }
  return kErrorFileNotFound;
}

// Protection is checked before the name, so even a new value is refused below a protected key.
uint32_t MemoryRegistry::SetValue(RegKey key, const std::string& name, uint32_t type, std::string_view data) {
  Node* node = NodeOf(key);
  if (node == nullptr) return kErrorFileNotFound;
  if (IsProtected(node)) return kErrorAccessDenied;
  for (Value& v : node->values) {
    if (EqualsNoCase(v.name, name)) {
      v.type = type;
      v.data = std::string(data);
      return 0;
    }
  }
  node->values.push_back(Value{name, type, std::string(data)});
  return 0;
}

// The value is looked up before protection is checked. A missing value below a protected key gives
// kErrorFileNotFound, not kErrorAccessDenied.
uint32_t MemoryRegistry::DeleteValue(RegKey key, const std::string& name) {
  Node* node = NodeOf(key);
  if (node == nullptr) return kErrorFileNotFound;
  auto it = std::find_if(node->values.begin(), node->values.end(),
                         [&](const Value& v) { return EqualsNoCase(v.name, name); });
  if (it == node->values.end()) return kErrorFileNotFound;
  if (IsProtected(node)) return kErrorAccessDenied;
  node->values.erase(it);
  return 0;
}

// Resolves the path like Open, then refuses roots and protected keys. The order of the last two
// steps matters: the subtree is freed when its unique_ptr is erased from the parent's children, so
// every open_ entry at or below the node must go first, or later lookups would reach freed nodes.
uint32_t MemoryRegistry::DeleteTree(RegKey parent, const std::string& sub_key) {
  Node* node = NodeOf(parent);
  if (node == nullptr) return kErrorFileNotFound;
  for (const std::string& part : SplitAtBackslashes(sub_key)) {
    node = Child(node, part);
    if (node == nullptr) return kErrorFileNotFound;
  }
  Node* parent_node = node->parent;
  if (parent_node == nullptr) return kErrorAccessDenied;  // a hive is never deleted
  if (IsProtected(node)) return kErrorAccessDenied;
  // Handles still open on the deleted keys are closed with them.
  for (auto it = open_.begin(); it != open_.end();) {
    const Node* n = it->second;
    while (n != nullptr && n != node) n = n->parent;
    it = n == node ? open_.erase(it) : std::next(it);
  }
  auto& siblings = parent_node->children;
  siblings.erase(std::find_if(siblings.begin(), siblings.end(),
                              [&](const std::unique_ptr<Node>& c) { return c.get() == node; }));
  return 0;
}
