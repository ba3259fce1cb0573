// RegistrySource is the registry as the scanners and the option builder see
// it: open keys by name below an open key, enumerate names, read a string.
#ifndef QX_SCAN_REGISTRY_SOURCE_H_
#define QX_SCAN_REGISTRY_SOURCE_H_

#include <cstdint>
#include <string>
#include <vector>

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

  // Where a registry has two views (a 32-bit program on a 64-bit Windows),
  // the display name under which this source reaches the other view's key
  // of display_name ("HKEY_LOCAL_MACHINE\Software\Wow6432Node\..." for
  // "HKEY_LOCAL_MACHINE\Software\..."), when that is a key of its own;
  // false where the views share the key, or there is only one view.
  virtual bool OtherViewName(const std::string& display_name, std::string* other) {
    (void)display_name;
    (void)other;
    return false;
  }
};

// Opens a key by its display name: a hive name, optionally followed by "\"
// and a sub-key path ("HKEY_LOCAL_MACHINE\Software\Microsoft"). A bare hive
// gives the predefined root itself. *owned tells whether the caller must
// close the key.
bool OpenRegistryPath(RegistrySource* source, const std::string& display_name, RegKey* key,
                      bool* owned);

// The other view's name of a key on a 64-bit Windows whose registry is read
// as stored (an offline volume's hives): HKEY_LOCAL_MACHINE\SOFTWARE\X is
// HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\X, HKEY_CLASSES_ROOT\X is
// HKEY_CLASSES_ROOT\Wow6432Node\X; false where the source has no such
// node (a 32-bit Windows) or the name is no key of the two.
bool Wow6432NodeTwinName(RegistrySource* source, const std::string& display_name, std::string* other);

#endif  // QX_SCAN_REGISTRY_SOURCE_H_
