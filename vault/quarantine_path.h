// Whether the path a quarantine file names is one a restore may write to.
// Quarantine files are outside data: a record may have been changed to send
// its item anywhere.
#ifndef QX_VAULT_QUARANTINE_PATH_H_
#define QX_VAULT_QUARANTINE_PATH_H_

#include <string_view>

struct QuarantineItem;

// For files and modules, a plain local path: a drive letter, ":\", then
// names that are not "." or "..", end in neither "." nor " ", name no device
// (CON, NUL, COM1, ...) and hold no ":", "/", wildcard or control character;
// so no "\\?\" or "\\.\" path, no network path, no stream. For registry
// values and keys, a hive name, "\" and a key path. Other kinds: never.
bool IsPlainQuarantinePath(int kind, std::string_view path);

// A record whose path is cut or not plain: listed as damaged, never restored.
bool IsDamagedQuarantineItem(const QuarantineItem& item);

// What the quarantine list shows in its type column: the kind's name, or
// "Damaged".
const char* QuarantineListTypeName(const QuarantineItem& item);

#endif  // QX_VAULT_QUARANTINE_PATH_H_
