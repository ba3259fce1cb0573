// The public keys trusted to sign database releases: the maker's key built
// into the program, and further keys an administrator adds for the machine
// (HKEY_LOCAL_MACHINE, never the user's own settings).
#ifndef QX_UPDATE_UPDATE_KEYS_H_
#define QX_UPDATE_UPDATE_KEYS_H_

#include <string>
#include <string_view>
#include <vector>

// The registry value under the program's settings key that lists further
// keys (REG_MULTI_SZ, one key a string).
inline constexpr char kUpdateKeysValue[] = "UpdateKeys";

// The maker's key the build was given (PEM).
const char* BuiltInUpdateKey();

// A public key as "-----BEGIN PUBLIC KEY-----", base64 lines of 64 and
// "-----END PUBLIC KEY-----", from text with or without those lines and
// with any line breaks and blanks. False when text is nothing of the kind.
bool NormalizePublicKey(std::string_view text, std::string* pem);

// The strings of a REG_MULTI_SZ value's data (empty strings skipped).
std::vector<std::string> SplitMultiString(std::string_view data);

// The machine's further keys as stored (platform: HKLM on Windows, none
// natively).
std::vector<std::string> MachineUpdateKeys();

// The keys releases are checked with on this machine, and which they are in
// words, so that a refusal tells a missing key from a bad signature.
struct TrustedKeys {
  std::vector<std::string> keys;  // PEM: the built-in key, then the machine's
  std::string description;        // e.g. "the maker's built-in key and 1 key from ..."
};
TrustedKeys LoadTrustedUpdateKeys();

// The built-in key, then every machine key that is one, as PEM.
std::vector<std::string> TrustedUpdateKeys();

// The words for the trusted keys: whether the built-in one is, how many keys
// of the machine's settings are, and how many entries there are not keys.
std::string DescribeTrustedKeys(bool built_in, size_t machine_keys, size_t machine_not_keys);

#endif  // QX_UPDATE_UPDATE_KEYS_H_
