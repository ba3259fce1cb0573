// The registry of a Windows volume that is not running, over its hive files:
// HKEY_LOCAL_MACHINE\SOFTWARE and \SYSTEM (with CurrentControlSet as Select
// names it), HKEY_USERS with .DEFAULT and each profile, HKEY_CURRENT_USER as one chosen
// profile and HKEY_CLASSES_ROOT merged from the machine's and that profile's
// class registrations. Read-only.
#ifndef QX_SCAN_POSIX_OFFLINE_REGISTRY_H_
#define QX_SCAN_POSIX_OFFLINE_REGISTRY_H_

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "scan/posix/hive_file.h"
#include "scan/registry_source.h"

// One key of one hive: the node and its path below the hive's root ("" for
// the root itself, "ControlSet001\\Services" for a key under
// CurrentControlSet).
struct HiveKeyRef {
  HiveFile* hive = nullptr;
  HiveOffset node = 0;
  std::string path;
};

struct OfflineProfile {
  std::string name;        // the profile folder's name ("bob")
  std::string sid;         // the key under HKEY_USERS
  std::string folder;      // the profile folder as a Windows path ("C:\Users\bob")
  HiveFile* user = nullptr;     // NTUSER.DAT
  HiveFile* classes = nullptr;  // UsrClass.dat, when the profile has one
};

class OfflineRegistry : public RegistrySource {
 public:
  // Any hive may be null (missing or unreadable): its keys are then absent.
  // default_user is the system's own profile, HKEY_USERS\.DEFAULT. The
  // hives must outlive the registry.
  OfflineRegistry(HiveFile* software, HiveFile* system, std::vector<OfflineProfile> profiles,
                  HiveFile* default_user = nullptr);
  ~OfflineRegistry() override;

  // Makes profile index the current user (-1: none). With machine_classes
  // false, HKEY_CLASSES_ROOT shows only the profile's own registrations
  // (a later profile's pass, after the machine's were scanned once).
  // Keys open at the time must not be used afterwards.
  void SetCurrentUser(int index, bool machine_classes);
  const std::vector<OfflineProfile>& Profiles() const { return profiles_; }

  bool Root(const std::string& hive, RegKey* key) override;
  bool Open(RegKey parent, const std::string& sub_key, RegKey* key) override;
  bool EnumKey(RegKey key, uint32_t index, std::string* name) override;
  bool EnumValue(RegKey key, uint32_t index, std::string* name) override;
  bool QueryString(RegKey key, const std::string& value, std::string* data) override;
  void Close(RegKey key) override;
  bool OtherViewName(const std::string& display_name, std::string* other) override {
    return Wow6432NodeTwinName(this, display_name, other);
  }

  // A value's type and data (text in the ANSI code page); false when the
  // key or value is missing.
  bool QueryValue(RegKey key, const std::string& value, int* type, std::string* data);

  // The hive keys an open key shows, the first taking precedence (two for a
  // merged class key), each with its path below its hive's root; false for
  // a key that is not open.
  bool HiveKeys(RegKey key, std::vector<HiveKeyRef>* keys);

 private:
  struct Layer {
    HiveFile* hive;
    HiveOffset node;
    std::string path;  // below the hive's root
  };
  struct Entry;
  // A key: the hive keys it shows, the first taking precedence (a merged
  // class key: the profile's, then the machine's), or a key of our own
  // whose sub-keys are listed outright (HKEY_LOCAL_MACHINE, HKEY_USERS).
  struct Key {
    std::vector<Layer> layers;
    std::shared_ptr<std::vector<Entry>> fixed;  // sub-keys of our own key
    int depth = 0;
  };
  struct Entry {
    std::string name;
    Key key;
  };
  struct ValueRef {
    std::string name;
    HiveFile* hive;
    HiveOffset value;
  };
  // An open key with its lists, read when first asked for.
  struct State {
    Key key;
    bool listed = false;
    std::vector<Entry> children;
    std::unordered_map<std::string, size_t> by_name;  // upper-case name -> index
    bool values_listed = false;
    std::vector<ValueRef> values;
    std::unordered_map<std::string, size_t> value_by_name;
  };

  State* StateOf(RegKey key);
  void List(State* state);
  void ListValues(State* state);
  void BuildRoots();
  // Sub-keys shown under a hive key besides its own: CurrentControlSet.
  void AddAliases(const Layer& layer, std::vector<Entry>* entries);

  HiveFile* software_;
  HiveFile* system_;
  std::vector<OfflineProfile> profiles_;
  HiveFile* default_user_;
  int current_ = -1;
  bool machine_classes_ = true;
  Layer current_control_set_{nullptr, 0, std::string()};

  std::vector<std::pair<std::string, std::unique_ptr<State>>> roots_;  // RegKey 1 + index
  std::map<RegKey, std::unique_ptr<State>> open_;
  RegKey next_ = 0x1000;
};

#endif  // QX_SCAN_POSIX_OFFLINE_REGISTRY_H_
