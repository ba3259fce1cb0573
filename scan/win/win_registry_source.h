// The Windows registry behind the RegistryStore interface (ANSI calls; the
// scanners' reads with KEY_READ and names read into 255-character buffers,
// the writes with KEY_ALL_ACCESS). On a 64-bit Windows every key is opened
// in the 64-bit view, where the 32-bit view's own keys are seen under their
// Wow6432Node names: each key once, under the name the system shows.
#ifndef QX_SCAN_WIN_WIN_REGISTRY_SOURCE_H_
#define QX_SCAN_WIN_WIN_REGISTRY_SOURCE_H_

#include "scan/registry_store.h"

class WinRegistrySource : public RegistryStore {
 public:
  WinRegistrySource();

  // Makes key (a user's hive under HKEY_USERS, open for as long as this
  // source uses it) what HKEY_CURRENT_USER names here, for the scan and the
  // cleaning of that user; 0 gives back this process's own.
  void SetCurrentUser(RegKey key) { current_user_ = key; }

  bool Root(const std::string& hive, RegKey* key) override;
  bool Open(RegKey parent, const std::string& sub_key, RegKey* key) override;
  bool EnumKey(RegKey key, uint32_t index, std::string* name) override;
  bool EnumValue(RegKey key, uint32_t index, std::string* name) override;
  bool QueryString(RegKey key, const std::string& value, std::string* data) override;
  void Close(RegKey key) override;
  bool OtherViewName(const std::string& display_name, std::string* other) override;

  uint32_t OpenWritable(RegKey parent, const std::string& sub_key, RegKey* key) override;
  uint32_t Create(RegKey parent, const std::string& sub_key, RegKey* key) override;
  uint32_t QueryCounts(RegKey key, uint32_t* sub_keys, uint32_t* values) override;
  uint32_t QueryValue(RegKey key, const std::string& name, uint32_t* type, std::string* data) override;
  uint32_t SetValue(RegKey key, const std::string& name, uint32_t type, std::string_view data) override;
  uint32_t DeleteValue(RegKey key, const std::string& name) override;
  uint32_t DeleteTree(RegKey parent, const std::string& sub_key) override;
  void Flush(RegKey key) override;

 private:
  uint32_t DeleteTreeInView(RegKey parent, const std::string& sub_key);

  unsigned long view_;  // KEY_WOW64_64KEY on a 64-bit Windows, else 0
  RegKey current_user_ = 0;
};

#endif  // QX_SCAN_WIN_WIN_REGISTRY_SOURCE_H_
