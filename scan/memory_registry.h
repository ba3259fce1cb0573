// An in-memory registry tree behind the RegistryStore interface, for
// platforms without a registry and for tests of the walk, the removal and
// the quarantine. Sub-keys and values enumerate in the order they were added.
#ifndef QX_SCAN_MEMORY_REGISTRY_H_
#define QX_SCAN_MEMORY_REGISTRY_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scan/registry_store.h"

class MemoryRegistry : public RegistryStore {
 public:
  MemoryRegistry();
  ~MemoryRegistry() override;

  // Creates the key (and its parents) by display name, "HKEY_CURRENT_USER\A\B".
  // False for an unknown hive.
  bool AddKey(const std::string& path);
  // Creates the key if need be and sets a value ("" is the default value),
  // of type kRegSz unless given.
  bool SetValue(const std::string& key_path, const std::string& name, const std::string& data,
                uint32_t type = kRegSz);
  // Whether the key exists, and a value's type and bytes, by display name.
  bool HasKey(const std::string& path);
  bool GetValue(const std::string& key_path, const std::string& name, uint32_t* type, std::string* data);
  // Every key and value below path, one line each in enumeration order
  // ("key\sub", "key\sub\=value type data-size"); for comparisons.
  std::string Dump(const std::string& path);
  // From now on every change at or below the key is refused with
  // kErrorAccessDenied, as a key the user may not write.
  bool Protect(const std::string& path);

  // Keys opened through Open, OpenWritable or Create and not yet closed.
  int OpenKeys() const { return static_cast<int>(open_.size()); }

  bool Root(const std::string& hive, RegKey* key) override;
  bool Open(RegKey parent, const std::string& sub_key, RegKey* key) override;
  bool EnumKey(RegKey key, uint32_t index, std::string* name) override;
  bool EnumValue(RegKey key, uint32_t index, std::string* name) override;
  bool QueryString(RegKey key, const std::string& value, std::string* data) override;
  void Close(RegKey key) override;

  uint32_t OpenWritable(RegKey parent, const std::string& sub_key, RegKey* key) override;
  uint32_t Create(RegKey parent, const std::string& sub_key, RegKey* key) override;
  uint32_t QueryCounts(RegKey key, uint32_t* sub_keys, uint32_t* values) override;
  uint32_t QueryValue(RegKey key, const std::string& name, uint32_t* type, std::string* data) override;
  uint32_t SetValue(RegKey key, const std::string& name, uint32_t type, std::string_view data) override;
  uint32_t DeleteValue(RegKey key, const std::string& name) override;
  uint32_t DeleteTree(RegKey parent, const std::string& sub_key) override;
  void Flush(RegKey key) override {}

 private:
  struct Value {
    std::string name;
    uint32_t type = kRegSz;
    std::string data;
  };
  struct Node {
    std::string name;
    Node* parent = nullptr;
    bool is_protected = false;
    std::vector<std::unique_ptr<Node>> children;
    std::vector<Value> values;
  };

  Node* NodeOf(RegKey key) const;
  static Node* Child(Node* node, const std::string& name);
  static Node* AddChild(Node* node, const std::string& name);
  static bool IsProtected(const Node* node);
  Node* Find(const std::string& path, bool create);
  RegKey Hand(Node* node);
  void DumpInto(Node* node, const std::string& path, std::string* out);

  std::vector<std::unique_ptr<Node>> hives_;  // roots; their RegKey is 1 + index
  std::map<RegKey, Node*> open_;
  RegKey next_ = 0x1000;
};

#endif  // QX_SCAN_MEMORY_REGISTRY_H_
