// OfflineRegistryStore is the registry of a Windows volume that is not
// running as removal and quarantine see it: reads come from the volume's
// hives, deletions go through one HiveEditor per hive and show at once in
// what is read, and Commit writes each changed hive in one piece.
#ifndef QX_SCAN_POSIX_OFFLINE_REGISTRY_STORE_H_
#define QX_SCAN_POSIX_OFFLINE_REGISTRY_STORE_H_

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scan/posix/hive_editor.h"
#include "scan/posix/offline_registry.h"
#include "scan/registry_store.h"

class OfflineVolume;

class OfflineRegistryStore : public RegistryStore {
 public:
  // Reads through the volume's registry; hives are changed under rules
  // (rules.copy_folder is where each hive's copy goes before its first
  // change). The volume must outlive the store.
  OfflineRegistryStore(OfflineVolume* volume, HiveEditRules rules);
  ~OfflineRegistryStore() override;

  // Makes profile index the current user of the volume's registry (see
  // OfflineRegistry::SetCurrentUser); keys open at the time are closed.
  void SetCurrentUser(int index, bool machine_classes);

  // RegistrySource: the volume's keys and values but those deleted here.
  bool Root(const std::string& hive, RegKey* key) override;
  bool Open(RegKey parent, const std::string& sub_key, RegKey* key) override;
  bool EnumKey(RegKey key, uint32_t index, std::string* name) override;
  bool EnumValue(RegKey key, uint32_t index, std::string* name) override;
  bool QueryString(RegKey key, const std::string& value, std::string* data) override;
  void Close(RegKey key) override;

  // RegistryStore. A key opens for writing only when every hive it lies in
  // may be changed (kErrorAccessDenied otherwise, the reason kept for
  // WhyLeft). Nothing is created or set offline: restoring is the running
  // program's work.
  uint32_t OpenWritable(RegKey parent, const std::string& sub_key, RegKey* key) override;
  uint32_t Create(RegKey parent, const std::string& sub_key, RegKey* key) override;
  uint32_t QueryCounts(RegKey key, uint32_t* sub_keys, uint32_t* values) override;
  uint32_t QueryValue(RegKey key, const std::string& name, uint32_t* type, std::string* data) override;
  uint32_t SetValue(RegKey key, const std::string& name, uint32_t type, std::string_view data) override;
  uint32_t DeleteValue(RegKey key, const std::string& name) override;
  uint32_t DeleteTree(RegKey parent, const std::string& sub_key) override;
  // Changes reach the disk in Commit only.
  void Flush(RegKey) override {}
  std::string LastRefusal() override { return last_refusal_; }

  // Writes every changed hive (each editor's copy was made before its first
  // change). A hive that cannot be written stays as it was: its deletions
  // no longer show, and each is named in *problems. Ends the editing.
  void Commit(std::vector<std::string>* problems);

  // Why the key at display (with value, when not empty) is still there:
  // the refusal of a hive it lies in, the failure of its deletion, or "".
  std::string WhyLeft(const std::string& display, const std::string& value);

  // Why the deletion of the key at display, or of the value name in the key
  // at key, made for the current user did not reach the disk: a hive it was
  // made in was not written, or not yet; "" when it was, or none was made.
  std::string UnwrittenKey(const std::string& display);
  std::string UnwrittenValue(const std::string& key, const std::string& name);

  // Why each hive that was to be changed may not be, one line each.
  std::vector<std::string> Refusals() const;

  // The copies made of changed hives, as host paths.
  std::vector<std::string> Copies() const;

 private:
  struct HiveState {
    std::string host_path;
    std::unique_ptr<HiveEditor> editor;  // null until asked for, or refused
    std::string refusal;                 // why it may not be changed
    bool tried = false;
    std::set<std::string> deleted_keys;  // upper-case paths below the root
    std::set<std::pair<std::string, std::string>> deleted_values;  // upper-case key path, name
  };
  struct Listing {
    bool keys_listed = false;
    std::vector<std::string> keys;
    bool values_listed = false;
    std::vector<std::string> values;
  };

  HiveState* StateOf(HiveFile* hive);
  // The editor of a hive, opened at the first need; null with the reason
  // kept in the hive's state.
  HiveEditor* EditorOf(HiveFile* hive);
  // Whether every hive of the layers may be changed; otherwise the reason
  // is kept for the item at display.
  bool AllWritable(const std::vector<HiveKeyRef>& layers, const std::string& display);
  bool KeyDeleted(HiveFile* hive, const std::string& path);
  bool ValueDeleted(HiveFile* hive, const std::string& path, const std::string& name);
  // The hive keys of an open key that are not deleted.
  std::vector<HiveKeyRef> LiveKeys(RegKey key);
  // Whether the layer's key holds a value of this name that is not deleted.
  bool LiveValue(const HiveKeyRef& layer, const std::string& name, HiveOffset* value);
  Listing* ListingOf(RegKey key);
  bool AnyDeleted() const;
  void Forget(RegKey key);
  // UnwrittenKey and UnwrittenValue by the item's upper-case display path.
  std::string Unwritten(const std::string& item);
  // Keeps the refusal for LastRefusal and WhyLeft.
  void Refuse(const std::string& display, const std::string& why);

  OfflineVolume* volume_;
  OfflineRegistry* registry_;
  HiveEditRules rules_;
  std::map<HiveFile*, HiveState> hives_;
  std::map<RegKey, Listing> listings_;
  std::map<RegKey, std::string> paths_;  // display paths of the keys open here
  // Upper-case value names -> values, per hive key read.
  std::map<std::pair<HiveFile*, HiveOffset>, std::unordered_map<std::string, HiveOffset>> value_index_;
  std::map<std::string, std::string> failures_;  // upper-case display path -> why
  // The hives each deletion was made in: by current user and upper-case
  // display path of the item.
  std::map<std::pair<int, std::string>, std::set<HiveFile*>> changes_;
  int user_ = -1;
  std::string last_refusal_;
  bool committed_ = false;
};

#endif  // QX_SCAN_POSIX_OFFLINE_REGISTRY_STORE_H_
