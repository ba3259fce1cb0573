// Unique file names for logs, quarantine files and the report: a fresh UUID
// in its 36-character lower-case text form, e.g. for "<uuid>.log".
#ifndef QX_BASE_UNIQUE_NAME_H_
#define QX_BASE_UNIQUE_NAME_H_

#include <string>

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx": UuidCreate and UuidToStringA on
// Windows, a random (version 4) UUID natively. Empty if none can be made.
std::string NewUuidText();

#endif  // QX_BASE_UNIQUE_NAME_H_
