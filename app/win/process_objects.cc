// Each process-wide object is a function static: made on first use (globals.cc
// makes them all in their order at start-up), destroyed at exit.
#include "app/win/process_objects.h"

CThreatDatabase& TheThreatDatabase() {
  static CThreatDatabase database;
  return database;
}

CIgnoreList& TheIgnoreList() {
  static CIgnoreList list;
  return list;
}

FoundList& TheFoundList() {
  static FoundList found;
  return found;
}

ScanOptions& TheScanOptions() {
  static ScanOptions options;
  return options;
}

ScanLifetime& TheScanLifetime() {
  static ScanLifetime lifetime(&TheFoundList());
  return lifetime;
}

std::vector<QuarantineRequest>& TheQuarantineWorkList() {
  static std::vector<QuarantineRequest> list;
  return list;
}
