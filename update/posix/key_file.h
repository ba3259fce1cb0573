// The maker's key files on a POSIX system: a private key is its owner's
// alone, when written and whenever it is read.
#ifndef QX_UPDATE_POSIX_KEY_FILE_H_
#define QX_UPDATE_POSIX_KEY_FILE_H_

#include <string>
#include <string_view>

// Creates path (never replacing a file) with mode 0600 for a private key,
// 0644 for a public one, whatever the umask. False with a reason; a file
// it began is removed.
bool WriteNewKeyFile(const std::string& path, std::string_view pem, bool is_private, std::string* error);

// Reads a private key file that is a regular file with no access for group
// or others. False with a reason.
bool ReadPrivateKeyFile(const std::string& path, std::string* pem, std::string* error);

#endif  // QX_UPDATE_POSIX_KEY_FILE_H_
