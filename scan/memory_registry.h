// An in-memory registry tree behind the RegistrySource interface, for
// platforms without a registry and for tests of the walk. Sub-keys and values
// enumerate in the order they were added.
#ifndef QX_SCAN_MEMORY_REGISTRY_H_
#define QX_SCAN_MEMORY_REGISTRY_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scan/registry_source.h"

class MemoryRegistry : public RegistrySource {
 public:
  MemoryRegistry();
  ~MemoryRegistry() override;

  // Creates the key (and its parents) by display name, "HKEY_CURRENT_USER\A\B".
  // False for an unknown hive.
  bool AddKey(const std::string& path);
  // Creates the key if need be and sets a value ("" is the default value).
  bool SetValue(const std::string& key_path, const std::string& name, const std::string& data);

  // Keys opened through Open and not yet closed.
  int OpenKeys() const { return static_cast<int>(open_.size()); }

  bool Root(const std::string& hive, RegKey* key) override;
  bool Open(RegKey parent, const std::string& sub_key, RegKey* key) override;
  bool EnumKey(RegKey key, uint32_t index, std::string* name) override;
  bool EnumValue(RegKey key, uint32_t index, std::string* name) override;
  bool QueryString(RegKey key, const std::string& value, std::string* data) override;
  void Close(RegKey key) override;

 private:
  struct Node {
    std::string name;
    std::vector<std::unique_ptr<Node>> children;
    std::vector<std::pair<std::string, std::string>> values;
  };

  Node* NodeOf(RegKey key) const;
  static Node* Child(Node* node, const std::string& name);
  Node* Find(const std::string& path, bool create);

  std::vector<std::unique_ptr<Node>> hives_;  // roots; their RegKey is 1 + index
  std::map<RegKey, Node*> open_;
  RegKey next_ = 0x1000;
};

#endif  // QX_SCAN_MEMORY_REGISTRY_H_
