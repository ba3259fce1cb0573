#include "scan/memory_registry.h"

#include "base/text.h"

namespace {

const char* const kHives[] = {"HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE",
                              "HKEY_USERS",            "HKEY_PERFORMANCE_DATA",
                              "HKEY_CURRENT_CONFIG",   "HKEY_DYN_DATA"};

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('\\', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

}  // namespace

MemoryRegistry::MemoryRegistry() {
  for (const char* hive : kHives) {
    hives_.push_back(std::make_unique<Node>());
    hives_.back()->name = hive;
  }
}

MemoryRegistry::~MemoryRegistry() = default;

MemoryRegistry::Node* MemoryRegistry::NodeOf(RegKey key) const {
  if (key >= 1 && key <= hives_.size()) return hives_[key - 1].get();
  auto it = open_.find(key);
  return it == open_.end() ? nullptr : it->second;
}

MemoryRegistry::Node* MemoryRegistry::Child(Node* node, const std::string& name) {
  for (auto& child : node->children) {
    if (EqualsNoCase(child->name, name)) return child.get();
  }
  return nullptr;
}

MemoryRegistry::Node* MemoryRegistry::Find(const std::string& path, bool create) {
  std::vector<std::string> parts = SplitPath(path);
  if (parts.empty()) return nullptr;
  RegKey root = 0;
  if (!Root(parts[0], &root)) return nullptr;
  Node* node = NodeOf(root);
  for (size_t i = 1; i < parts.size(); ++i) {
    Node* child = Child(node, parts[i]);
    if (child == nullptr) {
      if (!create) return nullptr;
      node->children.push_back(std::make_unique<Node>());
      child = node->children.back().get();
      child->name = parts[i];
    }
    node = child;
  }
  return node;
}

bool MemoryRegistry::AddKey(const std::string& path) { return Find(path, true) != nullptr; }

bool MemoryRegistry::SetValue(const std::string& key_path, const std::string& name,
                              const std::string& data) {
  Node* node = Find(key_path, true);
  if (node == nullptr) return false;
  for (auto& value : node->values) {
    if (EqualsNoCase(value.first, name)) {
      value.second = data;
      return true;
    }
  }
  node->values.emplace_back(name, data);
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

bool MemoryRegistry::Open(RegKey parent, const std::string& sub_key, RegKey* key) {
  Node* node = NodeOf(parent);
  if (node == nullptr) return false;
  for (const std::string& part : SplitPath(sub_key)) {
    node = Child(node, part);
    if (node == nullptr) return false;
  }
  *key = next_++;
  open_[*key] = node;
  return true;
}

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
  const std::string& value = node->values[index].first;
  if (value.size() >= kRegNameBuffer) return false;
  *name = value;
  return true;
}

bool MemoryRegistry::QueryString(RegKey key, const std::string& value, std::string* data) {
  Node* node = NodeOf(key);
  if (node == nullptr) return false;
  for (const auto& v : node->values) {
    if (EqualsNoCase(v.first, value)) {
      if (v.second.empty()) return false;
      *data = v.second.substr(0, v.second.find('\0'));
      return true;
    }
  }
  return false;
}

void MemoryRegistry::Close(RegKey key) { open_.erase(key); }
