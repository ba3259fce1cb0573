// The kinds of finding shared by the scanners, the found list, the logs and
// the ignore list, with their display names.
#ifndef QX_DB_ITEM_KIND_H_
#define QX_DB_ITEM_KIND_H_

enum ItemKind {
  kKindProcess = 0,
  kKindObjectDll = 1,
  kKindRegistryValue = 2,
  kKindRegistryKey = 3,
  kKindFile = 4,
  kKindFolder = 5,
  kKindCookie = 6,
};

// "Process", "Object/DLL", ... ; "" for a kind outside 0 to 6.
const char* ItemKindName(int kind);

#endif  // QX_DB_ITEM_KIND_H_
