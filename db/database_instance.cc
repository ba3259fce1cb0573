/*
 * Hands out the single threat database, built on first call and shared program-wide.
 */
#include "db/database_instance.h"

#include "db/threat_database.h"

CThreatDatabase& TheThreatDatabase() {
  static CThreatDatabase database;
  return database;
}
