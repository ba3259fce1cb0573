/*
 * Maps a kind number to its display name, with an empty string outside the table.
 */
#include "db/item_kind.h"

const char* ItemKindName(int kind) {
  static const char* const kNames[] = {"Process", "Object/DLL", "Registry Value", "Registry Key",
                                       "File",    "Folder",     "Cookie"};
  if (kind < 0 || kind > 6) return "";
  return kNames[kind];
}
