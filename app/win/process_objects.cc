#include "app/win/process_objects.h"

bool g_startupLoad = false;  // constant-initialised: false before anything runs

CFont& OptionBoldFont() {
  static CFont font;
  return font;
}

CThreatDatabase& TheThreatDatabase() {
  static CThreatDatabase database;
  return database;
}

FoundList& TheFoundList() {
  static FoundList list;
  return list;
}

CIgnoreList& TheIgnoreList() {
  static CIgnoreList list;
  return list;
}
