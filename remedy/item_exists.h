// The item existence test of the removal engine and the quarantine: is there
// a file or folder at this path?
#ifndef QX_REMEDY_ITEM_EXISTS_H_
#define QX_REMEDY_ITEM_EXISTS_H_

#include <string>

class Env;

// False for an empty path; true for a path of at most 3 characters (a drive
// root such as "C:\"); otherwise whether env finds something there.
bool ItemExists(Env* env, const std::string& path);

#endif  // QX_REMEDY_ITEM_EXISTS_H_
