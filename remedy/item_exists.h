// The item existence test of the removal engine and the quarantine: is there
// a file or folder at this path?
#ifndef QX_REMEDY_ITEM_EXISTS_H_
#define QX_REMEDY_ITEM_EXISTS_H_

#include <cstdint>
#include <string>

class Env;

// False for an empty path; true for a path of at most 3 characters (a drive
// root such as "C:\"); otherwise whether env finds something there.
bool ItemExists(Env* env, const std::string& path);

// What a look at a path found. A look the system refused or could not make
// (access denied, an I/O error) is kUnknown: it never counts as nothing.
enum class ItemPresence { kPresent, kAbsent, kUnknown };

// Like ItemExists, but from the path's own attributes (a link is looked at
// itself) and telling "nothing there" from "could not look"; on kUnknown
// *error is the system's code for why.
ItemPresence LookForItem(Env* env, const std::string& path, uint32_t* error);

// Whether a system code says that nothing is at the path.
bool MeansNothingThere(uint32_t error);

#endif  // QX_REMEDY_ITEM_EXISTS_H_
