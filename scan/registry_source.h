// RegistrySource is the registry as the scanners and the option builder see
// it: open keys by name below an open key, enumerate names, read a string.
#ifndef QX_SCAN_REGISTRY_SOURCE_H_
#define QX_SCAN_REGISTRY_SOURCE_H_

#include <cstdint>
#include <string>

// An open key: on Windows an HKEY, elsewhere whatever the source hands out.
// 0 is never a valid key.
using RegKey = uintptr_t;

// Names are read into buffers of this many characters, the terminator
// included: a sub-key or value name of 255 characters or more does not fit,
// and its enumeration call fails.
constexpr size_t kRegNameBuffer = 255;

class RegistrySource {
 public:
  virtual ~RegistrySource() = default;

  // The predefined key of a hive by its name ("HKEY_CURRENT_USER", any
  // case); false for a name that is no hive of this source. Never closed.
  virtual bool Root(const std::string& hive, RegKey* key) = 0;

  // Opens parent\sub_key for reading (an empty sub_key opens parent anew).
  virtual bool Open(RegKey parent, const std::string& sub_key, RegKey* key) = 0;

  // The name of the sub-key at index; false when there is none or the name
  // does not fit kRegNameBuffer, which ends the enumeration.
  virtual bool EnumKey(RegKey key, uint32_t index, std::string* name) = 0;

  // The name of the value at index ("" for the default value); false when
  // there is none or the name does not fit kRegNameBuffer.
  virtual bool EnumValue(RegKey key, uint32_t index, std::string* name) = 0;

  // The bytes of a value, cut at the first zero (the string it holds);
  // false when the value is missing or empty.
  virtual bool QueryString(RegKey key, const std::string& value, std::string* data) = 0;

  // Closes a key that Open gave; roots are left alone.
  virtual void Close(RegKey key) = 0;
};

// Opens a key by its display name: a hive name, optionally followed by "\"
// and a sub-key path ("HKEY_LOCAL_MACHINE\Software\Microsoft"). A bare hive
// gives the predefined root itself. *owned tells whether the caller must
// close the key.
bool OpenRegistryPath(RegistrySource* source, const std::string& display_name, RegKey* key,
                      bool* owned);

#endif  // QX_SCAN_REGISTRY_SOURCE_H_
